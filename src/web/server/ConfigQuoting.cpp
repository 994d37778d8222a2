#include "web/server/ConfigQuoting.h"

#include <algorithm>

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

struct UnfitText {
    std::string_view text;
    const char* description;
};

constexpr UnfitText kUnfitTexts[] = {
    {"${", "\"${\" (the web server would read it as a variable)"},
    {"[", "\"[\" (the web server would read the folder as a wildcard pattern)"},
    {"]", "\"]\" (the web server would read the folder as a wildcard pattern)"},
    {"*", "\"*\" (the web server would read the folder as a wildcard pattern)"},
    {"?", "\"?\" (the web server would read the folder as a wildcard pattern)"},
    {"\"", "a double quote"},
    {"\\", "a backslash"},
};

} // namespace

std::optional<std::string> UnfitForServerConfiguration(std::string_view path) {
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return std::string("a control character or line break");
    for (const UnfitText& unfit : kUnfitTexts) {
        if (path.find(unfit.text) != std::string_view::npos)
            return std::string(unfit.description);
    }
    return std::nullopt;
}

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
