#pragma once

#include <cstdint>
#include <string>

namespace lokmar {

// Writes the text, converted from the byte-text notation, as one line ending CR LF into the file
// at path (created or emptied). Returns the length of the converted text, 0 on any failure.
std::int32_t WriteMixXXToFile(const std::string& text, const std::string& path);

} // namespace lokmar
