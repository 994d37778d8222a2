#pragma once

#include <string_view>

namespace lokmar {

// `text` without the leading and trailing characters listed in `blanks`.
std::string_view TrimAny(std::string_view text, std::string_view blanks);

// Without leading and trailing spaces only, as BASIC's Trim gives it: padded fields keep tabs.
inline std::string_view TrimSpaces(std::string_view text) {
    return TrimAny(text, " ");
}

// Without leading and trailing spaces and tabs, as hand-written settings may carry either.
inline std::string_view TrimSpacesAndTabs(std::string_view text) {
    return TrimAny(text, " \t");
}

} // namespace lokmar
