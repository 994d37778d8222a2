/*
 * Rewrites a termios structure in memory so that it describes a raw serial line; applying it to a
 * device is left to the caller. setLineMode first makes the mode raw, then clears the fields it
 * owns and sets them again from the settings, with small helpers turning data bits, parity and
 * baud rate into termios values. The rate is looked up last, and that lookup alone decides the
 * return value.
 */
#include "platform/detail/LineMode.h"

#include <algorithm>
#include <array>

namespace lokmar::detail {
namespace {

struct SpeedConstant {
    int baudRate;
    speed_t speed;
};

constexpr std::array<SpeedConstant, 31> speedConstants{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};

// The last entry, B0, is left out of the search because that speed tells the line to hang up. A
// rate of 0 or 14400 therefore gives nullptr.
const SpeedConstant* standardSpeed(int baudRate) {
    const auto found = std::find_if(speedConstants.begin(), speedConstants.end() - 1,
                                    [&](const auto& entry) { return entry.baudRate == baudRate; });
    return found == speedConstants.end() - 1 ? nullptr : &*found;
}

tcflag_t characterSize(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Mark and space parity are a parity bit stuck at 1 or 0 (CMSPAR; PARODD picks mark).
tcflag_t parityFlags(Parity parity) {
    switch (parity) {
    case Parity::None:
        return 0;
    case Parity::Even:
        return PARENB;
    case Parity::Odd:
        return PARENB | PARODD;
    case Parity::Mark:
        return PARENB | CMSPAR | PARODD;
    case Parity::Space:
        return PARENB | CMSPAR;
    }
    return 0;
}

} // namespace

bool setLineMode(termios& mode, const SerialSettings& settings) {
    ::cfmakeraw(&mode);
    // Clearing comes first because cfmakeraw leaves CS8 set, and CS7 ORed onto CS8 would still be
    // CS8.
    mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    mode.c_cflag |=
        CLOCAL | CREAD | characterSize(settings.dataBits) | parityFlags(settings.parity);
    // A UART sends 1.5 stop bits when asked for two at 5 data bits.
    if (settings.stopBits != StopBits::One) {
        mode.c_cflag |= CSTOPB;
    }
    mode.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once, with no bytes when nothing has arrived.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    const SpeedConstant* speed = standardSpeed(settings.baudRate);
    ::cfsetispeed(&mode, speed ? speed->speed : B38400);
    ::cfsetospeed(&mode, speed ? speed->speed : B38400);
    return speed != nullptr;
}

} // namespace lokmar::detail
