/*
 * Runs setLineMode over a terminal mode that starts with the unwanted flags set, then checks the
 * termios fields it leaves. The settings come from parseSerialSettings, so each case covers the
 * whole way from text to control flags and speed.
 */
#include "platform/detail/LineMode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lokmar::detail {
namespace {

// A mode as a fresh terminal has it: cooked, echoing, mapping CR/LF, with XON/XOFF.
termios cookedMode() {
    termios mode{};
    mode.c_iflag = ICRNL | IXON | IXOFF | ISTRIP;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    // Starting from 7 bits, odd parity, two stop bits and hardware flow control means that a case
    // such as 9600,n,8,1 passes only if the old bits are cleared, not if new ones are merely
    // added.
    mode.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    mode.c_cc[VMIN] = 1;
    return mode;
}

struct ModeCase {
    std::string text;
    tcflag_t size;
    tcflag_t parity;
    bool stopBit;
    speed_t speed;
    // The expected return value: false for 14400 and 256000, where the mode is expected to carry
    // B38400.
    bool standard;
};

TEST(LineMode, TranslatesEverySettingIntoARawLine) {
    const ModeCase cases[] = {
        {"9600,n,8,1", CS8, 0, false, B9600, true},
        {"19200,e,7,1", CS7, PARENB, false, B19200, true},
        {"115200,o,8,2", CS8, PARENB | PARODD, true, B115200, true},
        {"4800,m,6,2", CS6, PARENB | PARODD | CMSPAR, true, B4800, true},
        {"1200,s,8,1", CS8, PARENB | CMSPAR, false, B1200, true},
        {"110,n,5,1.5", CS5, 0, true, B110, true},
        {"14400,n,8,1", CS8, 0, false, B38400, false},
        {"256000,e,8,1", CS8, PARENB, false, B38400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        termios mode = cookedMode();
        EXPECT_EQ(setLineMode(mode, parseSerialSettings(c.text)), c.standard);
        EXPECT_EQ(mode.c_cflag & CSIZE, c.size);
        // Mark parity is PARENB, PARODD and CMSPAR together; space is the same without PARODD.
        EXPECT_EQ(mode.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        // CSTOPB is the only stop bit flag in termios, so 1.5 stop bits set it just as 2 do.
        EXPECT_EQ((mode.c_cflag & CSTOPB) != 0, c.stopBit);
        EXPECT_EQ(::cfgetospeed(&mode), c.speed);
        EXPECT_EQ(::cfgetispeed(&mode), c.speed);
        EXPECT_TRUE(mode.c_cflag & CLOCAL);
        EXPECT_TRUE(mode.c_cflag & CREAD);
        EXPECT_FALSE(mode.c_cflag & CRTSCTS);
        EXPECT_EQ(mode.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | INLCR | IGNCR), 0u);
        EXPECT_EQ(mode.c_oflag & OPOST, 0u);
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, even
        // nothing.
        EXPECT_EQ(mode.c_cc[VMIN], 0);
        EXPECT_EQ(mode.c_cc[VTIME], 0);
    }
}

} // namespace
} // namespace lokmar::detail
