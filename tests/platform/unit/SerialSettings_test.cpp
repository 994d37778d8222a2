/*
 * Feeds parseSerialSettings with texts of the form baud,parity,data bits,stop bits. Good texts are
 * compared with a whole SerialSettings value; bad ones must throw SerialSettingsError with a
 * message that helps to find the mistake.
 */
#include "platform/SerialSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

struct GoodCase {
    std::string text;
    SerialSettings expected;
};

TEST(SerialSettings, ParsesEveryFormTheLineCanTake) {
    // The last two rows are the lowest and highest baud rates accepted, 50 and 4000000. Letter
    // case and blanks around the parts make no difference, and 14400 is valid here although
    // termios has no standard constant for it.
    const GoodCase cases[] = {
        {"9600,n,8,1", {9600, Parity::None, 8, StopBits::One}},
        {"9600,N,8,1", {9600, Parity::None, 8, StopBits::One}},
        {"19200,e,7,1", {19200, Parity::Even, 7, StopBits::One}},
        {"115200,O,8,2", {115200, Parity::Odd, 8, StopBits::Two}},
        {"4800,m,7,2", {4800, Parity::Mark, 7, StopBits::Two}},
        {"2400,s,6,1", {2400, Parity::Space, 6, StopBits::One}},
        {"110,n,5,1.5", {110, Parity::None, 5, StopBits::OnePointFive}},
        {" 9600 , n , 8 , 1 ", {9600, Parity::None, 8, StopBits::One}},
        {"14400,n,8,1", {14400, Parity::None, 8, StopBits::One}},
        {"50,n,8,1", {50, Parity::None, 8, StopBits::One}},
        {"4000000,n,8,1", {4000000, Parity::None, 8, StopBits::One}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSerialSettings(c.text), c.expected);
    }
}

struct BadCase {
    std::string text;
    std::string mentions; // the error names what is wrong
};

TEST(SerialSettings, RefusesMalformedTextNamingThePart) {
    // 49 and 4000001 lie one step outside the range. Stop bits are matched as text, so 1.0 is
    // refused although it equals 1. The last two rows are made of valid parts that do not go
    // together: 5 data bits take 1 or 1.5 stop bits, more take 1 or 2.
    const BadCase cases[] = {
        {"", "four parts"},
        {"9600,n,8", "four parts"},
        {"9600,n,8,1,26", "four parts"},
        {"9600;n;8;1", "four parts"},
        {"fast,n,8,1", "baud rate \"fast\""},
        {",n,8,1", "baud rate \"\""},
        {"-9600,n,8,1", "baud rate"},
        {"9600.5,n,8,1", "baud rate"},
        {"99999999999,n,8,1", "baud rate"},
        {"49,n,8,1", "outside"},
        {"4000001,n,8,1", "outside"},
        {"9600,x,8,1", "parity \"x\""},
        {"9600,no,8,1", "parity \"no\""},
        {"9600,,8,1", "parity"},
        {"9600,n,9,1", "data bits"},
        {"9600,n,4,1", "data bits"},
        {"9600,n,eight,1", "data bits \"eight\""},
        {"9600,n,8,3", "stop bits \"3\""},
        {"9600,n,8,1.0", "stop bits"},
        {"9600,n,8,1.5", "1.5 stop bits need 5 data bits"},
        {"9600,n,5,2", "2 stop bits cannot go with 5 data bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseSerialSettings(c.text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const SerialSettingsError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
            // Besides the faulty part, the message has to quote the complete text.
            EXPECT_NE(message.find("\"" + c.text + "\""), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace lokmar
