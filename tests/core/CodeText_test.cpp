/*
 * Checks the code text encoding by its shape and by round trips, not against fixed encoded text.
 * Mode 0 hands the text through, 1 and 2 are the encoded forms, with 2 written as upper-case hex,
 * and the unknown mode tried gives an empty string. Broken input must yield a result, not an
 * exception.
 */
#include "core/CodeText.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

bool IsUpperHex(const std::string& text) {
    // Empty text passes too, so the length check beside it matters.
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(CodeText, ModeZeroPassesThroughAndUnknownModesGiveNothing) {
    EXPECT_EQ(EncryptCodeText("123456", 0), "123456");
    EXPECT_EQ(DecryptCodeText("123456", 0), "123456");
    EXPECT_EQ(EncryptCodeText("123456", 3), "");
    EXPECT_EQ(DecryptCodeText("123456", 3), "");
    EXPECT_EQ(EncryptCodeText("", 2), "");
    EXPECT_EQ(DecryptCodeText("", 2), "");
}

TEST(CodeText, HexFormLengthsAndRoundTrips) {
    const struct {
        std::string plain;
        std::size_t hexDigits;
    } cases[] = {{"123456", 18}, {"abcde", 16}, {"wxyz", 12}, {"0", 4}, {"731590731590", 36}};
    // Two characters take six hex digits and a leftover one takes four, so abcde needs 6 + 6 + 4 =
    // 16.
    for (const auto& c : cases) {
        const std::string encoded = EncryptCodeText(c.plain, 2);
        EXPECT_EQ(encoded.size(), c.hexDigits) << c.plain;
        EXPECT_TRUE(IsUpperHex(encoded)) << encoded;
        EXPECT_NE(encoded.find("123456"), 0u);
        EXPECT_EQ(DecryptCodeText(encoded, 2), c.plain);
    }
}

TEST(CodeText, EveryByteRoundTripsInBothForms) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    for (int mode : {1, 2}) {
        EXPECT_EQ(DecryptCodeText(EncryptCodeText(all, mode), mode), all) << mode;
        // Seven bytes leave an odd one at the end, which 256 do not.
        EXPECT_EQ(DecryptCodeText(EncryptCodeText(all.substr(0, 7), mode), mode), all.substr(0, 7));
    }
}

TEST(CodeText, IncompleteLastGroupIsIgnored) {
    const std::string encoded = EncryptCodeText("123456", 2);
    for (const char* extra : {"3D", "A0", "40"}) { // 0, 99 and 3 after the offset
        EXPECT_EQ(DecryptCodeText(encoded + extra, 2), "123456") << extra;
    }
}

TEST(CodeText, TextThatIsNoEncodingNeverFailsTheCaller) {
    for (const char* junk : {"ZZZZZZ", "12G4", "!", "00000000"}) {
        EXPECT_NE(DecryptCodeText(junk, 2), "123456") << junk;
    }
    EXPECT_EQ(DecryptCodeText("ZZ", 2), "");
    EXPECT_EQ(DecryptCodeText("\x01", 1), "");
}

} // namespace
} // namespace lokmar
