#include "core/clsCOMAPI.h"
#include "platform/detail/LineMode.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace lokmar {
namespace {

TEST(ComApiLineSettings, FourPartsAreReadInFullOtherTextsKeepTheFirstReading) {
    struct Case {
        std::string text;
        std::optional<SerialSettings> expected;
    };
    const Case cases[] = {
        {"19200,e,7,1", SerialSettings{19200, Parity::Even, 7, StopBits::One}},
        {"9600,N,8,2", SerialSettings{9600, Parity::None, 8, StopBits::Two}},
        {"4800,m,8,1", SerialSettings{4800, Parity::Mark, 8, StopBits::One}},
        // An end-of-file part keeps the first reading: any letter but "n" is odd.
        {"19200,e,7,1,x", SerialSettings{19200, Parity::Odd, 7, StopBits::One}},
        // The full reader refuses 9 data bits: the first reading stands (and the port refuses it).
        {"9600,e,9,1", SerialSettings{9600, Parity::Odd, 9, StopBits::One}},
        {"", SerialSettings{}},
        {"19200,e", SerialSettings{}},
        {"fast,n,8,1", std::nullopt},
        {"9600,n,8,3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComApiLineSettings(c.text), c.expected) << c.text;
    }
}

// A pseudo-terminal keeps neither data bits nor parity enable, so the line mode Opened builds
// for "19200,e,7,1" is checked here rather than on the pty.
TEST(ComApiLineSettings, EvenParitySevenDataBitsOneStopBitMakeTheirTerminalFlags) {
    const auto settings = ComApiLineSettings("19200,e,7,1");
    ASSERT_TRUE(settings);
    termios mode{};
    mode.c_cflag = CS8 | PARODD | CSTOPB;
    ASSERT_TRUE(detail::setLineMode(mode, *settings));
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_NE(mode.c_cflag & PARENB, 0u);
    EXPECT_EQ(mode.c_cflag & PARODD, 0u);
    EXPECT_EQ(mode.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(::cfgetospeed(&mode), static_cast<speed_t>(B19200));
}

} // namespace
} // namespace lokmar
