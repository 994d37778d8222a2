#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// Cuts text at the last occurrence of delimiter (case matters). part 0: the text up to and
// including it ("" when it does not occur); part 1: the rest after it (all of text when it
// does not occur); any other part: "".
std::string SplitAtLast(std::string_view text, std::string_view delimiter, int part);

// text without its last character; "" for an empty text.
std::string DropLastChar(std::string_view text);

} // namespace lokmar
