/*
 * Small text helpers that return owned strings, so a result outlives the view it was made from.
 */
#include "link/engine/Text.h"

#include "platform/TextTrim.h"

namespace lokmar::linktext {

std::string trimBlanks(std::string_view text) {
    return std::string(TrimSpaces(text));
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) {
        return text;
    }
    // The search resumes behind the inserted text, so replacing "a" with "aa" ends instead of
    // matching its own output.
    for (auto at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

std::string charAt(std::string_view text, std::size_t position) {
    if (position == 0 || position > text.size()) {
        return {};
    }
    return std::string(1, text[position - 1]);
}

} // namespace lokmar::linktext
