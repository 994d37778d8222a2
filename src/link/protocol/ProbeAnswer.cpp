#include "link/protocol/ProbeAnswer.h"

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
    const auto lineEnd = received.find("\r\n");
    if (lineEnd == std::string_view::npos || lineEnd == 0)
        return false;
    const std::string_view line = received.substr(0, lineEnd + 2);
    for (const AnswerForm& form : kAnswerForms)
        if (line.size() == form.length && line.starts_with(form.start) && line.ends_with(kTrailer))
            return true;
    return false;
}

} // namespace lokmar
