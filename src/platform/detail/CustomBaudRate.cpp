// Kept apart: <asm/termbits.h> cannot share a translation unit with <termios.h>.
#include "platform/detail/CustomBaudRate.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace lokmar::detail {

int setCustomBaudRate(int fd, int baudRate) {
    struct termios2 settings {};
    if (::ioctl(fd, TCGETS2, &settings) != 0) {
        return errno;
    }
    // CBAUD covers the old rate code, which must go before BOTHER is set. With BOTHER the kernel
    // takes the plain number in c_ospeed, so 14400 is asked for as 14400.
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = static_cast<speed_t>(baudRate);
    settings.c_ospeed = static_cast<speed_t>(baudRate);
    // The input rate's code is the same field, shifted up by IBSHIFT.
    settings.c_cflag &= ~(CBAUD << IBSHIFT);
    settings.c_cflag |= BOTHER << IBSHIFT;
    return ::ioctl(fd, TCSETS2, &settings) == 0 ? 0 : errno;
}

} // namespace lokmar::detail
