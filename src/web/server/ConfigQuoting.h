#pragma once

// How a value is written into each generated file so that it stays one value of that file's
// language, whatever it holds (blanks, quotes, "$(...)", backslashes).

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

enum class QuoteStyle {
    ApacheString, // inside a double-quoted Apache argument that the template writes
    PhpIniString, // inside a double-quoted php.ini value that the template writes
    ShellWord,    // a whole word of a POSIX sh script, quotes included
};

std::string QuoteValue(std::string_view value, QuoteStyle style);

// What in path no quoting can carry into the generated files as it stands (Apache expands
// "${...}", takes "[", "*" and "?" in a <Directory> as wildcards, and ends a line at a line
// break; the INI file between the program and the templates keeps one line per value), as a
// description for a message; nothing when the path can be written safely.
std::optional<std::string> UnfitForServerConfiguration(std::string_view path);

// The value of a double-quoted Apache argument, the text starting at its opening quote: up to
// the closing quote, "\\" and "\"" read as one character each (as Apache reads them).
std::string UnquoteApacheString(std::string_view quoted);

} // namespace lokmar
