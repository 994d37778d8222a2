#pragma once

// Case folding for the names the program matches without regard to case: INI sections and
// keys, SQL and connection-string keywords, device names. Only A-Z fold, whatever the locale,
// so a byte of a multi-byte character never changes.

#include <string>
#include <string_view>

namespace lokmar {

char LowerAscii(char c);

// text with A-Z turned into a-z.
std::string LowerAscii(std::string_view text);

// True when a and b differ at most in the case of A-Z.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when text begins with prefix, ignoring the case of A-Z.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace lokmar
