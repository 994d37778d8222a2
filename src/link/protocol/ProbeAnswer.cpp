/*
 * Recognises a handle's answer among received bytes by splitting them into lines and comparing
 * each with the accepted forms by length, start and end.
 */
#include "link/protocol/ProbeAnswer.h"

#include "link/engine/ReceiveSplitter.h"

#include <array>

namespace lokmar {

namespace {

struct AnswerForm {
    std::string_view start;
    std::size_t length; // the whole line, ETX CR LF included
};

constexpr std::size_t kIdLength = 16;
constexpr std::string_view kTrailer = "\x03\r\n";
constexpr std::array kAnswerForms{
    AnswerForm{"\002\021717110", 8 + kIdLength + kTrailer.size()},
    AnswerForm{"\002\0217171\x10", 7 + kIdLength + kTrailer.size()},
};

} // namespace

bool IsProbeAnswer(std::string_view received) {
    // The splitter is local to the call, so the caller must pass all bytes received so far, not
    // just the newest piece.
    ReceiveSplitter splitter;
    for (const std::string& line : splitter.take(received))
        for (const AnswerForm& form : kAnswerForms)
            if (line.size() == form.length && line.starts_with(form.start) &&
                line.ends_with(kTrailer))
                return true;
    return false;
}

} // namespace lokmar
