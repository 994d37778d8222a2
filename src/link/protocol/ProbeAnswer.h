#pragma once

#include <string_view>

namespace lokmar {

// Whether the bytes received after ProbeFrame hold a handle's answer. Lines are read as the link
// reads them: each from its STX DC1 to its CR LF, whatever bytes come before or between them.
// One line must be one of the two forms of the reply to the read of field 00:
// STX DC1 "7171" "10" + 16 bytes + ETX CR LF (27 bytes), or the same with the single byte 0x10
// in place of "10" (26 bytes). The 16 bytes, the handle ID, are not examined.
bool IsProbeAnswer(std::string_view received);

} // namespace lokmar
