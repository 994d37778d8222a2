#pragma once

// The line-level grammar of INI files, shared by the INI functions and the debug-log writer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lokmar::ini {

// One line of a file: its text without the line end, where it starts, and where the next line
// starts (equal to the end of the text when the last line has no line end).
struct Line {
    std::string_view text;
    std::size_t begin = 0;
    std::size_t next = 0;
    bool terminated() const { return next > begin + text.size(); }
};

// The lines of content in order; a final empty piece after the last line end is no line.
class Lines {
public:
    explicit Lines(std::string_view content) : content_(content) {}
    // Reads the next line into line; false at the end of the content.
    bool Next(Line& line);

private:
    std::string_view content_;
    std::size_t position_ = 0;
};

// Without leading and trailing spaces, tabs and the CR of a CRLF line end.
std::string_view Trim(std::string_view text);

// Names of sections and keys compare without regard to (ASCII) case.
bool SameName(std::string_view a, std::string_view b);

// The trimmed name of a section header line ("[ Name ]" -> "Name"), or nothing.
std::optional<std::string_view> SectionName(std::string_view line);

struct Entry {
    std::string_view key;
    std::string_view value;
};
// The trimmed key and value of a "key=value" line, or nothing for a line without "=".
std::optional<Entry> EntryOf(std::string_view line);

// "\r\n" unless the file's first line ends with a bare LF.
std::string_view LineEndOf(std::string_view content);

} // namespace lokmar::ini
