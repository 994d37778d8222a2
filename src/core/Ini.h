#pragma once

// INI access with the semantics of the classic private-profile functions: sections and keys
// match without regard to case, names and values are trimmed, the first matching section and
// the first matching key in it win, files may end their lines with CR LF or LF.
//
// Nothing is cached: every call goes to the file, because other programs (the starter, the
// backup engine, the web application) read and write some of these files while we run. Writes
// are atomic (a temporary file in the same folder renamed over the target), so a reader never
// sees half a file.

#include <string>
#include <string_view>

namespace lokmar {

// The value, at most size - 1 characters (size 0 means 1000, so 999 characters); "0" when the
// file, the section or the key is missing. A key present with an empty value reads "".
std::string ReadIniValue(std::string_view section, std::string_view key, const std::string& path,
                         int size = 0);

// The same, but "" when the file, the section or the key is missing.
std::string ReadIniText(std::string_view section, std::string_view key, const std::string& path,
                        int size = 0);

// Replaces the value of the key, or adds the key (and its section, and the file). Every other
// line of the file stays byte for byte. Returns non-zero on success and 0 when nothing was
// written: folder missing, file not writable, or a CR, LF or NUL in section, key or value
// (which could otherwise smuggle in a key or section of its own).
int WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                  const std::string& path);

// Cuts text at the first occurrence of delimiter (case matters). part 0: the text before it;
// 1: the text after it (both "" when the delimiter is missing); 2: before without its last two
// characters; 3: after without its last character; any other part: "". Parts 2 and 3 throw
// std::out_of_range when their piece is too short.
std::string SplitTextAt(std::string_view text, std::string_view delimiter, int part);

} // namespace lokmar
