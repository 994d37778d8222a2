/*
 * Finds the document root in a configuration file by scanning it line by line. The last matching
 * directive wins, and the result is empty when there is no content or no match.
 */
#include "web/server/DocumentRoot.h"

#include "core/AtomicFile.h"
#include "platform/TextTrim.h"
#include "web/server/ConfigQuoting.h"

#include <string_view>

namespace lokmar {
namespace {

constexpr std::string_view kDirective = "DocumentRoot ";

std::string ArgumentValue(std::string_view rest) {
    // Lines are split at '\n' only, so a CRLF file leaves a '\r' that would shield trailing blanks
    // from the trim.
    if (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);
    rest = TrimSpacesAndTabs(rest);
    if (!rest.empty() && rest.front() == '"')
        return UnquoteApacheString(rest);
    std::string value;
    for (const char c : rest) {
        if (c != '"')
            value += c;
    }
    return value;
}

} // namespace

std::string GetDocumentRoot(const std::string& path) {
    const auto content = ReadWholeFile(path);
    if (!content)
        return {};
    std::string result;
    std::string_view text = *content;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The match is case-sensitive and starts at the first column, so indented or commented-out
        // directives are passed over.
        if (line.substr(0, kDirective.size()) == kDirective)
            result = ArgumentValue(line.substr(kDirective.size()));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

} // namespace lokmar
