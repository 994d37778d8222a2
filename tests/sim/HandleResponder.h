#pragma once

#include "sim/HandleState.h"

#include <optional>
#include <string>
#include <string_view>

namespace lokmar::sim {

// How replies are shaped; the defaults are a well-behaved handle.
struct ReplyShape {
    bool shortFieldReply = false;   // field replies carry the single byte 0x10 for "10"
    bool wrongRepeatedCode = false; // positions 5-6 hold "00" in place of the repeated code
    std::string clockStatus = "90"; // status of the clock reply; "90" = accepted
};

// A reply line: STX DC1, code, code again (or the status for "1C"), two characters that give
// the data length in hexadecimal ("10" for a field), the data, ETX CR LF.
std::string replyLine(std::string_view code, std::string_view data, const ReplyShape& shape);

// Answers one command as a handle does. body is what stands between DC1 STX and ETX: the
// four-character head and its parameters. Changes the state and returns the whole reply line,
// or nullopt where a handle stays silent (unknown head, wrong parameter count, a number
// outside the fields or slots, lower-case hexadecimal, a value it does not know).
std::optional<std::string> answerCommand(std::string_view body, HandleState& state,
                                         const ReplyShape& shape);

} // namespace lokmar::sim
