/*
 * Checks the text helpers that commands are built from. Values are padded or escaped first,
 * numbers become two hex digits, and WrapCommandFrame then puts the finished body between the
 * start and end tokens. It refuses a body that could break the framing, so escaping has to happen
 * before wrapping.
 */
#include "link/protocol/FrameText.h"

#include "core/ByteText.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(FrameText, WrapsBodyBetweenStartAndEnd) {
    EXPECT_EQ(WrapCommandFrame("1500").text, "<11><02>1500<03><0D><0A>");
    EXPECT_EQ(WrapCommandFrame("").text, "<11><02><03><0D><0A>");
    // The token "<3C>" stands for a printable "<", so it passes, and it stays a token in the
    // frame.
    EXPECT_EQ(WrapCommandFrame("610904a<3C>0D>").text, "<11><02>610904a<3C>0D><03><0D><0A>");
}

// A body is printable text: read as byte-text, it may hold no framing byte nor any other byte
// outside 0x20-0x7E, written as a token or as the raw byte.
TEST(FrameText, RefusesABodyHoldingAByteOutsidePrintableText) {
    // Positions count bytes from 1, with a token as one byte: "410532FF" fills 1 to 8, so "<03>"
    // is at 9. The text with the zero byte needs its explicit length, and its literal is split so
    // that the following "1" does not become part of the escape.
    const std::pair<std::string, const char*> cases[] = {
        {"410532FF<03><0D><0A><11><02>9200", "0x03 at position 9"},
        {"6109<02>", "0x02 at position 5"},
        {"<11>7101", "0x11 at position 1"},
        {"7101\r", "0x0D at position 5"},
        {"7101<0A>", "0x0A at position 5"},
        {std::string("71\0"
                     "1",
                     4),
         "0x00 at position 3"},
        {"7101<7F>", "0x7F at position 5"},
        {"6109\xE9", "0xE9 at position 5"},
    };
    for (const auto& [body, where] : cases) {
        const CommandFrameText frame = WrapCommandFrame(body);
        EXPECT_FALSE(frame.ok()) << body;
        EXPECT_TRUE(frame.text.empty()) << body;
        EXPECT_NE(frame.error.find(where), std::string::npos) << frame.error;
        EXPECT_EQ(frame.error.find_first_of("\x02\x03\x11\r\n"), std::string::npos)
            << "the reason is printable itself";
    }
}

TEST(FrameText, Hex2WritesTwoUpperCaseDigits) {
    const std::pair<int, const char*> cases[] = {{0, "00"},  {9, "09"},  {10, "0A"}, {11, "0B"},
                                                 {50, "32"}, {54, "36"}, {255, "FF"}};
    for (const auto& [number, digits] : cases)
        EXPECT_EQ(hex2(number), digits) << number;
    // Outside 0 to 255 there is no result at all, since 256 would need a third digit.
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
    // Only "<" can open a token, so a lone ">" may stay as it is.
    const CommandBody safe = SafeFrameValue("<a>b<<");
    ASSERT_TRUE(safe.ok());
    EXPECT_EQ(safe.text, "<3C>a>b<3C><3C>");
}

TEST(FrameText, SafeMixXXReadsBackAsTheSameBytes) {
    // The samples include raw control bytes and text that already looks like a token. "<<41>" must
    // come back as those five characters and not as "<A".
    const std::string raws[] = {"", "<", "a<0D><0A>", "\021\002710100\x03\r\n", "<<41>", "x <3C>y"};
    for (const std::string& raw : raws)
        EXPECT_EQ(CMixXXtoString(SafeMixXX(raw)), raw) << raw;
    // The blank becomes a token here too, unlike in SafeFrameValue's rule of escaping "<" alone.
    EXPECT_EQ(SafeMixXX("a<0D> b"), "a<3C>0D><20>b");
}

} // namespace
} // namespace lokmar
