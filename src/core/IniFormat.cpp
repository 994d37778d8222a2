/*
 * Splits INI text into lines and takes single lines apart. Lines, names and entries come back as
 * views, so the text behind them must outlive them and stay unchanged while they are used.
 */
#include "core/IniFormat.h"

#include "platform/AsciiCase.h"
#include "platform/TextTrim.h"

namespace lokmar::ini {

bool Lines::Next(Line& line) {
    if (position_ >= content_.size()) {
        return false;
    }
    const std::size_t newline = content_.find('\n', position_);
    std::size_t textEnd = newline == std::string_view::npos ? content_.size() : newline;
    line.begin = position_;
    line.next = newline == std::string_view::npos ? content_.size() : newline + 1;
    // The textEnd test keeps an empty line from looking at the character before it. "a\r\nb" gives
    // "a" with next 3, then "b" with next 4.
    if (newline != std::string_view::npos && textEnd > position_ && content_[textEnd - 1] == '\r') {
        --textEnd;
    }
    line.text = content_.substr(position_, textEnd - position_);
    position_ = line.next;
    return true;
}

std::string_view Trim(std::string_view text) {
    return TrimAny(text, " \t\r");
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualIgnoringAsciiCase(a, b);
}

std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    const std::string_view inside = trimmed.substr(1);
    // Without a "]" the find gives npos, and the rest of the line is the name.
    return Trim(inside.substr(0, inside.find(']')));
}

std::optional<Entry> EntryOf(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    // The first "=" splits, so "a=b=c" gives "a" and "b=c".
    return Entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

std::string_view LineEndOf(std::string_view content) {
    const auto newline = content.find('\n');
    if (newline != std::string_view::npos && (newline == 0 || content[newline - 1] != '\r')) {
        return "\n";
    }
    return "\r\n";
}

} // namespace lokmar::ini
