#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// The configuration password travels in field 09. Logs, the traffic list and its export show
// frames that carry it with its data bytes replaced by "*":
//  - a write of field 09 ("6109" + "09" + 16 characters);
//  - a field reply ("71") answering a frame that addresses field 09 (the reply names no field,
//    so the frame in flight decides, as it does for the reply parser).
// Every other frame is returned unchanged.

// frameText and frameInFlightText are byte-text (MixXX or PureXX; "" when nothing is in
// flight). A PureXX frame comes back as PureXX, anything else as MixXX.
std::string MaskConfigPassword(std::string_view frameText, std::string_view frameInFlightText = {});

// The same on raw bytes, for received lines: their bytes may spell "<XX>" literally, which
// byte-text would read back as an escape.
std::string MaskConfigPasswordBytes(std::string_view frame,
                                    std::string_view frameInFlightText = {});

// A received line that is not filed under any frame: a field reply among them may carry the
// password of any field, so its data is always masked.
std::string MaskUnfiledReply(std::string_view line);

} // namespace lokmar
