#include "link/protocol/ProbeAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

const std::string kId = "LMID-1A2B3C4D5E6";

TEST(ProbeAnswer, AcceptsExactlyTheTwoFieldReplyForms) {
    EXPECT_TRUE(IsProbeAnswer("\002\021717110" + kId + "\x03\r\n"));
    EXPECT_TRUE(IsProbeAnswer("\002\0217171\x10" + kId + "\x03\r\n"));
    // What follows the answer is discarded.
    EXPECT_TRUE(IsProbeAnswer("\002\021717110" + kId + "\x03\r\ngarbage"));
}

// The answer is read as the link reads replies: from its STX DC1, wherever that stands.
TEST(ProbeAnswer, IsFoundBehindALineEndNoiseOrABrokenLine) {
    const std::string answer = "\002\021717110" + kId + "\x03\r\n";
    for (const std::string& received :
         {"\r\n" + answer, "zz\x7f" + answer, answer.substr(0, 9) + answer, "x\r\n" + answer}) {
        EXPECT_TRUE(IsProbeAnswer(received)) << received;
    }
}

TEST(ProbeAnswer, RefusesEverythingElse) {
    const std::string refused[] = {
        "",
        "\002\021717110" + kId + "\x03",               // no CR LF
        "\002\021717110" + kId.substr(1) + "\x03\r\n", // one byte short
        "\002\021717110" + kId + "X\x03\r\n",          // one byte long
        "\002\021717210" + kId + "\x03\r\n",           // wrong repeated code
        "\002\021515110" + kId + "\x03\r\n",           // another reply
        "\021\002710100\x03\r\n",                      // our own frame echoed
        "\002\021717110LMID\r\n-1A2B3C4D" + std::string(2, 'x') + "\x03\r\n", // CR LF in ID
        "\002\0217171\x10" + kId + "X\x03\r\n", // short form, one byte long
    };
    for (const std::string& received : refused)
        EXPECT_FALSE(IsProbeAnswer(received)) << received;
}

} // namespace
} // namespace lokmar
