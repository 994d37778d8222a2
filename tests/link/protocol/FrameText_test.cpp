#include "link/protocol/FrameText.h"

#include "core/ByteText.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(FrameText, WrapsBodyBetweenStartAndEnd) {
    EXPECT_EQ(WrapCommandFrame("1500"), "<11><02>1500<03><0D><0A>");
    EXPECT_EQ(WrapCommandFrame(""), "<11><02><03><0D><0A>");
}

TEST(FrameText, Hex2WritesTwoUpperCaseDigits) {
    const std::pair<int, const char*> cases[] = {{0, "00"},  {9, "09"},  {10, "0A"}, {11, "0B"},
                                                 {50, "32"}, {54, "36"}, {255, "FF"}};
    for (const auto& [number, digits] : cases)
        EXPECT_EQ(hex2(number), digits) << number;
    EXPECT_FALSE(hex2(-1));
    EXPECT_FALSE(hex2(256));
}

TEST(FrameText, Pad16PadsAndCuts) {
    EXPECT_EQ(pad16(""), std::string(16, ' '));
    EXPECT_EQ(pad16("rear"), "rear" + std::string(12, ' '));
    EXPECT_EQ(pad16("0123456789ABCDEF"), "0123456789ABCDEF");
    EXPECT_EQ(pad16("0123456789ABCDEFXYZ"), "0123456789ABCDEF");
}

TEST(FrameText, SafeValueEscapesOnlyTheLessThanSign) {
    const CommandBody safe = SafeFrameValue("<a>b<<");
    ASSERT_TRUE(safe.ok());
    EXPECT_EQ(safe.text, "<3C>a>b<3C><3C>");
}

TEST(FrameText, SafeMixXXReadsBackAsTheSameBytes) {
    const std::string raws[] = {"", "<", "a<0D><0A>", "\021\002710100\x03\r\n", "<<41>", "x <3C>y"};
    for (const std::string& raw : raws)
        EXPECT_EQ(CMixXXtoString(SafeMixXX(raw)), raw) << raw;
    EXPECT_EQ(SafeMixXX("a<0D> b"), "a<3C>0D><20>b");
}

} // namespace
} // namespace lokmar
