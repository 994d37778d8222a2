#include "web/server/ConfigQuoting.h"

namespace lokmar {
namespace {

// Each listed character gets a backslash in front.
std::string Escape(std::string_view value, std::string_view special) {
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        if (special.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// In single quotes sh takes every character as it stands; a quote ends the word, so each one
// becomes: close, escaped quote, open again.
std::string ShellSingleQuoted(std::string_view value) {
    std::string out = "'";
    for (const char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

std::string QuoteValue(std::string_view value, QuoteStyle style) {
    switch (style) {
    case QuoteStyle::ApacheString:
        return Escape(value, "\\\"");
    case QuoteStyle::PhpIniString:
        // "${" would read a variable; a lone "$" is taken as it stands, escaped all the same.
        return Escape(value, "\\\"$");
    case QuoteStyle::ShellWord:
        return ShellSingleQuoted(value);
    }
    return std::string(value);
}

std::string UnquoteApacheString(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size() &&
            (quoted[i + 1] == '\\' || quoted[i + 1] == '"'))
            ++i;
        out += quoted[i];
    }
    return out;
}

} // namespace lokmar
