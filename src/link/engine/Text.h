#pragma once

#include <string>
#include <string_view>

namespace lokmar::linktext {

// An owned copy of the text without leading and trailing spaces (tabs stay).
std::string trimBlanks(std::string_view text);
// Every occurrence of `what` replaced by `with` (case-sensitive).
std::string replaceAll(std::string text, std::string_view what, std::string_view with);
// Character `position` (1-based) as a text of one character, empty when the text is shorter.
std::string charAt(std::string_view text, std::size_t position);

} // namespace lokmar::linktext
