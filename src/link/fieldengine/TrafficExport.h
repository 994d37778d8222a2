#pragma once

#include <string>
#include <vector>

namespace lokmar {

// The traffic-list export DEBUG_IOLIST.txt: an INI file with section DEBUG holding one key per
// line of the list, "0" for the top line. The section is replaced whole, so keys of an earlier,
// longer export do not stay; other sections of the file are kept. An empty list writes nothing.
inline constexpr const char* kTrafficExportFileName = "DEBUG_IOLIST.txt";

// Returns false when the file could not be written (the caller carries on either way).
bool ExportTrafficList(const std::string& path, const std::vector<std::string>& lines);

} // namespace lokmar
