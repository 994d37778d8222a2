#include "link/fieldengine/TrafficExport.h"

#include "core/AtomicFile.h"
#include "core/IniFormat.h"
#include "core/PrivateFiles.h"

#include <algorithm>

namespace lokmar {
namespace {

constexpr std::string_view Section = "DEBUG";

// The file without its DEBUG section(s).
std::string WithoutSection(std::string_view content) {
    std::string kept;
    ini::Lines lines(content);
    ini::Line line;
    bool skipping = false;
    while (lines.Next(line)) {
        if (const auto name = ini::SectionName(line.text)) {
            skipping = ini::SameName(*name, Section);
        }
        if (!skipping) {
            kept.append(content.substr(line.begin, line.next - line.begin));
        }
    }
    return kept;
}

// A list line as an INI value on one line. The traffic list already shows the configuration
// password masked.
std::string ValueOf(const std::string& line) {
    std::string value = line;
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
        ' ');
    return value;
}

} // namespace

bool ExportTrafficList(const std::string& path, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return true;
    }
    const std::string old = ReadWholeFile(path).value_or("");
    const std::string lineEnd(ini::LineEndOf(old));
    std::string content = WithoutSection(old);
    if (!content.empty() && content.back() != '\n') {
        content += lineEnd;
    }
    content += "[" + std::string(Section) + "]" + lineEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        content += std::to_string(i) + "=" + ValueOf(lines[i]) + lineEnd;
    }
    // The traffic names every card the handle holds: the export stays in the program folder,
    // the program's account's alone.
    return ReplaceFileAtomically(path, content, kPrivateFileMode);
}

} // namespace lokmar
