#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(AsciiCase, OnlyAToZFold) {
    EXPECT_EQ(LowerAscii("ComPort_9 [Debug]"), "comport_9 [debug]");
    // The bytes of "Ä" (UTF-8) and a Latin-1 "Ä" stay as they are.
    EXPECT_EQ(LowerAscii("\xC3\x84\xC4@[`{"), "\xC3\x84\xC4@[`{");
}

TEST(AsciiCase, EqualityAndPrefixIgnoreOnlyCase) {
    EXPECT_TRUE(EqualIgnoringAsciiCase("Handle_ID", "handle_id"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("handle_id", "handle_i"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("a@", "a`")); // '@' and '`' are 32 apart, not letters
    EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));

    EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTPS://host", "https://"));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("COM3", "com"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("co", "com"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("ttyS0", "com"));
}

} // namespace
} // namespace lokmar
