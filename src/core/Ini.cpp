/*
 * Reads and rewrites single keys of an INI file, and cuts a text at a delimiter. Reads and writes
 * share one search, FindKey, which walks the text line by line: a read takes the value it found, a
 * write edits the whole text at the offsets it found and then replaces the file. No state is kept
 * between calls, so writers that may overlap need a lock taken outside these functions.
 */
#include "core/Ini.h"

#include "core/AtomicFile.h"
#include "core/IniFormat.h"

#include <optional>
#include <stdexcept>

namespace lokmar {
namespace {

constexpr int kDefaultReadSize = 1000;

// Where the section and the key stand in the file's text, as far as they were found.
struct KeyPlace {
    bool sectionFound = false;
    ini::Line keyLine; // valid when keyFound
    bool keyFound = false;
    ini::Line lastSectionLine; // the section's last non-blank line (its header at least)
    // A copy and not a view, so it can outlive the searched text.
    std::optional<std::string> value;
};

KeyPlace FindKey(std::string_view content, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    ini::Lines lines(content);
    ini::Line line;
    while (lines.Next(line)) {
        if (const auto name = ini::SectionName(line.text)) {
            if (place.sectionFound) {
                break; // only the first section of that name counts
            }
            inSection = ini::SameName(*name, section);
            if (inSection) {
                place.sectionFound = true;
                place.lastSectionLine = line;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Blank lines do not move the insertion point, so a new key lands above the gap before the
        // next section.
        if (!ini::Trim(line.text).empty()) {
            place.lastSectionLine = line;
        }
        const auto entry = ini::EntryOf(line.text);
        if (entry && ini::SameName(entry->key, key)) {
            place.keyFound = true;
            place.keyLine = line;
            place.value = std::string(entry->value);
            break;
        }
    }
    return place;
}

std::string ReadWithDefault(std::string_view section, std::string_view key, const std::string& path,
                            int size, std::string_view fallback) {
    // One less than size: 5 keeps 4 characters and 1 keeps none, while zero and negative sizes
    // take the default. The limit cuts the fallback too.
    const std::size_t limit = static_cast<std::size_t>(size > 0 ? size : kDefaultReadSize) - 1;
    std::string value(fallback);
    if (const auto content = ReadWholeFile(path)) {
        if (auto found = FindKey(*content, ini::Trim(section), ini::Trim(key)).value) {
            value = std::move(*found);
        }
    }
    if (value.size() > limit) {
        value.resize(limit);
    }
    return value;
}

bool HoldsLineBreakOrNul(std::string_view text) {
    // The explicit length 3 is needed: built from the bare literal, the view would end before the
    // NUL.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string ReadIniValue(std::string_view section, std::string_view key, const std::string& path,
                         int size) {
    return ReadWithDefault(section, key, path, size, "0");
}

std::string ReadIniText(std::string_view section, std::string_view key, const std::string& path,
                        int size) {
    return ReadWithDefault(section, key, path, size, "");
}

int WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                  const std::string& path) {
    if (HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key) || HoldsLineBreakOrNul(value)) {
        return 0;
    }
    section = ini::Trim(section);
    key = ini::Trim(key);
    std::string content = ReadWholeFile(path).value_or(std::string());
    // Views a literal and not content, so it stays valid through the edits below; empty content
    // gives CR LF.
    const std::string_view eol = ini::LineEndOf(content);
    const std::string entry = std::string(key) + "=" + std::string(value);
    const KeyPlace place = FindKey(content, section, key);

    if (place.keyFound) {
        // The line's text excludes its CR LF or LF, so the line end survives, while blanks around
        // the old key and value go.
        content.replace(place.keyLine.begin, place.keyLine.text.size(), entry);
    } else if (place.sectionFound) {
        // When y=2 is added to section A of "[A]\r\nx=1\r\n\r\n[B]", the last line is x=1 with
        // next at 10, so the entry goes in at 10, ahead of the blank line. An unterminated last
        // line first gets a line end.
        const ini::Line& last = place.lastSectionLine;
        std::string insertion = last.terminated() ? "" : std::string(eol);
        insertion += entry;
        insertion += eol;
        content.insert(last.next, insertion);
    } else {
        if (!content.empty() && content.back() != '\n') {
            content += eol;
        }
        content += "[" + std::string(section) + "]" + std::string(eol) + entry + std::string(eol);
    }
    return ReplaceFileAtomically(path, content) ? 1 : 0;
}

// With "abXY=12;" cut at "=", parts 0 to 3 give "abXY", "12;", "ab" and "12". A missing delimiter
// leaves both pieces empty, so parts 2 and 3 throw.
std::string SplitTextAt(std::string_view text, std::string_view delimiter, int part) {
    const auto position = text.find(delimiter);
    const bool found = position != std::string_view::npos;
    const std::string_view before = found ? text.substr(0, position) : std::string_view{};
    const std::string_view after =
        found ? text.substr(position + delimiter.size()) : std::string_view{};
    switch (part) {
    case 0:
        return std::string(before);
    case 1:
        return std::string(after);
    case 2:
        if (before.size() < 2) {
            throw std::out_of_range("Invalid procedure call or argument");
        }
        return std::string(before.substr(0, before.size() - 2));
    case 3:
        if (after.empty()) {
            throw std::out_of_range("Invalid procedure call or argument");
        }
        return std::string(after.substr(0, after.size() - 1));
    default:
        return {};
    }
}

} // namespace lokmar
