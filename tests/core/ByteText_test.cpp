/*
 * Pins down how raw bytes, a mixed text form and a pure escape form convert into one another. An
 * escape is <, two upper-case hex digits and >. The mixed form leaves the bytes from ! to ~ as
 * characters, while the pure form spends four characters on each byte. Single conversions are
 * compared with literals, and a chain of them sends 256 byte values out and back. The rest covers
 * failure results and small hex helpers.
 */
#include "core/ByteText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lokmar {
namespace {

using namespace std::string_literals;

struct Conversion {
    std::string input;
    std::string expected;
};

TEST(ByteText, CStringToMixXXEscapesEveryByteOutsidePrintableAscii) {
    // The first literal is cut in two because a \x escape swallows the hex digits that follow, so
    // \x02 and 7101 must not touch. The s suffix keeps the full length of a literal with a NUL in
    // it.
    const Conversion cases[] = {
        {"\x11\x02"s
         "7101\x03\r\n",
         "<11><02>7101<03><0D><0A>"},
        {" ", "<20>"},
        {"\x7F", "<7F>"},
        {"\n", "<0A>"},
        {"!~", "!~"},
        {"\0\xFF"s, "<00><FF>"},
        {"<", "<"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringToMixXX(c.input), c.expected) << c.expected;
        EXPECT_EQ(ToMixXX(c.input), c.expected);
    }
}

TEST(ByteText, CMixXXtoStringFollowsTheEscapeRule) {
    const Conversion cases[] = {
        {"<11><02>", "\x11\x02"}, {"<0a>", "<0a>"}, // lower case is no escape
        {"<1G>", "<1G>"},         {"<G1>", "<G1>"},
        {"<<41>", "<A"},          {"ab<4", "ab<4"}, // too near the end
        {"<41", "<41"},           {"<41>", "A"},
        {"<00>x", "\0x"s},        {"<41)<42>", "<41)B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMixXXtoString(c.input), c.expected) << c.input;
    }
}

TEST(ByteText, CMixXXtoPureXXKeepsEscapesAndEscapesEverythingElse) {
    EXPECT_EQ(CMixXXtoPureXX("A<02>"), "<41><02>");
    // Lower-case 0a makes this no escape, so its four characters are escaped one by one.
    EXPECT_EQ(CMixXXtoPureXX("<0a>"), "<3C><30><61><3E>");
    EXPECT_EQ(CMixXXtoPureXX(""), "");
}

TEST(ByteText, CPureXXtoMixXXTurnsPrintableEscapesBackIntoCharacters) {
    EXPECT_EQ(CPureXXtoMixXX("<41><02><7E><20>"), "A<02>~<20>");
    EXPECT_EQ(CPureXXtoMixXX("<3C>x<21>"), "<x!");
}

TEST(ByteText, RoundTripOfEveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // In ascending order the bare < is followed by =, > and ?, which cannot be read as an escape,
    // so the mixed form stays unambiguous here.
    const std::string pure = CMixXXtoPureXX(CStringToMixXX(all));
    EXPECT_EQ(pure.size(), 4u * 256);
    EXPECT_EQ(CPureXXtoBytes(pure), all);
    EXPECT_EQ(CMixXXtoString(CPureXXtoMixXX(pure)), all);
    EXPECT_EQ(CBytetoXX(all), pure);
}

TEST(ByteText, CBytetoXXTakesTheLastIndex) {
    const std::string bytes = "\x01\xAB\xFF";
    EXPECT_EQ(CBytetoXX(bytes, 0), "<01><AB><FF>");
    // The second argument is an inclusive index: 1 gives two bytes, and 0 on empty text already
    // points past the end.
    EXPECT_EQ(CBytetoXX(bytes, 1), "<01><AB>");
    EXPECT_EQ(CBytetoXX(bytes, 5), ""); // beyond the bytes: trapped
    EXPECT_EQ(CBytetoXX("\x07", 0), "<07>");
    EXPECT_EQ(CBytetoXX("", 0), "");
}

TEST(ByteText, CPureXXtoBytesStopsAtTheFirstNonEscape) {
    EXPECT_EQ(CPureXXtoBytes("<41><42>"), "AB");
    // Decoding ends at zz, yet the result has three bytes: A and two left at zero. The <42> behind
    // is not decoded.
    EXPECT_EQ(CPureXXtoBytes("<41>zz<42>"), "A\0\0"s);
    EXPECT_EQ(CPureXXtoBytes("ab"), "\0"s);
}

TEST(ByteText, CPureXXtoBytesFailsWhereTheScanOutrunsItsBytes) {
    EXPECT_EQ(CPureXXtoBytes("<41>zz"), "");
    EXPECT_EQ(CPureXXtoBytes("<41><4"), "");
    EXPECT_EQ(CPureXXtoBytes(""), "");
}

TEST(ByteText, HexHelpers) {
    EXPECT_TRUE(IsHexText("0F"));
    for (const char* notHex : {"0f", "G1", "1G", ""}) {
        EXPECT_FALSE(IsHexText(notHex)) << notHex;
    }
    EXPECT_EQ(HexDigitValue("A"), 10);
    EXPECT_EQ(HexDigitValue("a"), -1);
    EXPECT_EQ(HexDigitValue(""), -1);
    EXPECT_EQ(HexDigitValue("12"), -1);
    EXPECT_EQ(HexPairToByte("FF"), 255);
    EXPECT_EQ(HexPairToByte("00"), 0);
    EXPECT_EQ(HexPairToByte("36"), 54);
}

TEST(ByteText, HexToDecAndDecToHex) {
    EXPECT_EQ(HexToDec("1A"), "26");
    EXPECT_EQ(HexToDec(""), "0");
    EXPECT_EQ(HexToDec("FFFFFFFF"), "4294967295");
    EXPECT_EQ(HexToDec("0036"), "54");
    const Conversion toHex[] = {{"0", "0"},
                                {"15", "F"},
                                {"16", "10"},
                                {"54", "36"},
                                {"255", "FF"},
                                {"4095", "FFF"},
                                {"2147483647", "7FFFFFFF"}};
    for (const auto& c : toHex) {
        EXPECT_EQ(DecToHex(c.input), c.expected) << c.input;
    }
    EXPECT_THROW(DecToHex("abc"), std::invalid_argument);
    EXPECT_THROW(DecToHex(""), std::invalid_argument);
    // DecToHex stops at 2147483647, the largest signed 32-bit value, while HexToDec above still
    // takes FFFFFFFF.
    EXPECT_THROW(DecToHex("2147483648"), std::out_of_range);
}

} // namespace
} // namespace lokmar
