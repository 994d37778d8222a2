#include "link/engine/Text.h"

namespace lokmar::linktext {

std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) {
        return text;
    }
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
