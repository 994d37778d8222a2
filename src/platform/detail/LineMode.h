#pragma once

#include "platform/SerialSettings.h"

#include <termios.h>

namespace lokmar::detail {

// Turns a terminal mode into the raw line the settings describe: no echo, no line editing,
// no CR/LF mapping, no flow control, reads that never block. Returns false when the baud rate
// has no speed constant (the mode then carries B38400 and the caller sets the rate itself).
bool setLineMode(termios& mode, const SerialSettings& settings);

} // namespace lokmar::detail
