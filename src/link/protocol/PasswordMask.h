#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// The configuration password travels in field 09. Logs, the traffic list and its export show
// frames that may carry it with its data bytes replaced by "*", decided by each frame's own bytes:
//  - a write of field 09 ("6109" + "09" + 16 characters): the command names its field;
//  - every field reply ("71"): a reply names no field, and the frame it is filed under cannot
//    vouch for it (a reply late enough to miss its own frame's wait is filed under the next
//    read of the same code), so no field reply is shown with its data.
// Every other frame is returned unchanged.

// frameText is byte-text (MixXX or PureXX). A PureXX frame comes back as PureXX, anything else
// as MixXX.
std::string MaskConfigPassword(std::string_view frameText);

// The same on raw bytes, for received lines: their bytes may spell "<XX>" literally, which
// byte-text would read back as an escape.
std::string MaskConfigPasswordBytes(std::string_view frame);

} // namespace lokmar
