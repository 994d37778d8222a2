#pragma once

#include "link/queue/FrameRun.h"

#include <string>
#include <string_view>

namespace lokmar {

// The command frame that a received line answers: the frame written last. It is kept apart
// from the in-flight marker, which the receive step clears after every read, so that the
// second half of a reply split across two reads is still filed under its own frame.
struct AnsweredFrame {
    std::string text;    // the frame in byte-text; empty when none
    std::string code;    // its command code (raw bytes 3-4)
    int number = -1;     // the field or slot it addresses (raw bytes 7-8), -1 when none
    std::string address; // that number as two hexadecimal digits, as the frame carries it
    FrameRunPtr run;     // the web request's run the frame belongs to; null for none

    static AnsweredFrame Of(std::string_view frameText);
    bool empty() const { return text.empty(); }
};

} // namespace lokmar
