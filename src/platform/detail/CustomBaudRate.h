#pragma once

namespace lokmar::detail {

// Sets a baud rate that has no termios speed constant (such as 14400 or 256000) through the
// kernel's termios2 interface. Returns 0 or the errno of the failing call.
int setCustomBaudRate(int fd, int baudRate);

} // namespace lokmar::detail
