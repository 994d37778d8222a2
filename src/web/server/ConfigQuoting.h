#pragma once

// How a value is written into each generated file so that it stays one value of that file's
// language, whatever it holds (blanks, quotes, "$(...)", backslashes).

#include <string>
#include <string_view>

namespace lokmar {

enum class QuoteStyle {
    ApacheString, // inside a double-quoted Apache argument that the template writes
    PhpIniString, // inside a double-quoted php.ini value that the template writes
    ShellWord,    // a whole word of a POSIX sh script, quotes included
};

std::string QuoteValue(std::string_view value, QuoteStyle style);

// The value of a double-quoted Apache argument, the text starting at its opening quote: up to
// the closing quote, "\\" and "\"" read as one character each (as Apache reads them).
std::string UnquoteApacheString(std::string_view quoted);

} // namespace lokmar
