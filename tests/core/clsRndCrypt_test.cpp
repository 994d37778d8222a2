#include "core/clsRndCrypt.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

TEST(Base64, Rfc4648TestVectors) {
    clsRndCrypt crypt;
    const struct {
        const char *plain, *encoded;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(crypt.Base64EncodingB(v.plain), v.encoded);
        EXPECT_EQ(crypt.Base64DecodingB(v.encoded, false), v.plain);
    }
}

TEST(Base64, CleanDecodingIgnoresBlanksAndPunctuation) {
    clsRndCrypt crypt;
    EXPECT_EQ(crypt.Base64DecodingB("  Zm9v YmFy  ", true), "foobar");
    EXPECT_EQ(crypt.Base64DecodingB("Zm9v,Ym!E=", true), "fooba");
    EXPECT_EQ(crypt.Base64DecodingB("Zm9vYg==Zm", false), "foob"); // short tail ignored
    // The length follows the trailing "=" signs: an invalid character still yields its byte.
    EXPECT_EQ(crypt.Base64DecodingB("QUJ!", false).size(), 3u);
    EXPECT_EQ(crypt.Base64DecodingB("Q===", false).size(), 1u);
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(crypt.Base64DecodingB(crypt.Base64EncodingB(all), false), all);
}

TEST(RndCrypt, EachOperationIsItsOwnInverse) {
    clsRndCrypt crypt;
    const std::string text = "Configuration 731590\x01\xFF";
    const std::string key = "key";
    const std::string once = crypt.RndCrypt(text, key);
    EXPECT_NE(once, text);
    EXPECT_EQ(once.size(), text.size());
    EXPECT_EQ(crypt.RndCrypt(once, key), text);
    const std::string onceB = crypt.RndCryptB(text, key);
    EXPECT_EQ(crypt.RndCryptB(onceB, key), text);
    EXPECT_NE(once, onceB);
    EXPECT_NE(crypt.RndCrypt(text, "kez"), once);
}

TEST(RndCryptLevel2, FormatsExchangedDecipher) {
    clsRndCrypt crypt;
    std::string text = "Ready to go";
    std::string key = "secret";
    std::uint8_t level = 2;
    const std::string hex = crypt.RndCryptLevel2(text, key, level, 3, clsRndCrypt::PlainText,
                                                 clsRndCrypt::HexText, false);
    EXPECT_EQ(hex.size(), 2 * text.size());
    std::string input = hex;
    EXPECT_EQ(crypt.RndCryptLevel2(input, key, level, 3, clsRndCrypt::HexText,
                                   clsRndCrypt::PlainText, false),
              "Ready to go");

    std::string plain = "Ready to go";
    const std::string base64 = crypt.RndCryptLevel2(plain, key, level, 3, clsRndCrypt::PlainText,
                                                    clsRndCrypt::Base64Text, false);
    std::string input64 = base64;
    EXPECT_EQ(crypt.RndCryptLevel2(input64, key, level, 3, clsRndCrypt::Base64Text,
                                   clsRndCrypt::PlainText, false),
              "Ready to go");
}

TEST(RndCryptLevel2, RoundsZeroAndOneAreTheSame) {
    clsRndCrypt crypt;
    std::string text = "abc";
    std::string key = "k";
    std::uint8_t level = 1;
    const std::string zero = crypt.RndCryptLevel2(text, key, level, 0, clsRndCrypt::PlainText,
                                                  clsRndCrypt::HexText, false);
    const std::string one = crypt.RndCryptLevel2(text, key, level, 1, clsRndCrypt::PlainText,
                                                 clsRndCrypt::HexText, false);
    const std::string two = crypt.RndCryptLevel2(text, key, level, 2, clsRndCrypt::PlainText,
                                                 clsRndCrypt::HexText, false);
    EXPECT_EQ(zero, one);
    EXPECT_NE(one, two);
}

TEST(RndCryptLevel2, AdjustmentsAndFailures) {
    clsRndCrypt crypt;
    std::string text = "abc";
    std::string key;
    std::uint8_t level = 0;
    EXPECT_EQ(crypt.RndCryptLevel2(text, key, level, 1, 4, 1, false), "'");
    EXPECT_EQ(key, std::string(1, '\0'));
    EXPECT_EQ(level, 1);
    std::string empty;
    EXPECT_EQ(crypt.RndCryptLevel2(empty, key, level, 1, 1, 2, false), "");
    std::string noBytes = "Z";
    EXPECT_EQ(crypt.RndCryptLevel2(noBytes, key, level, 1, 2, 1, false), "'");
    std::string plain = "x";
    EXPECT_EQ(crypt.RndCryptLevel2(plain, key, level, 1, 1, 9, false), "");
}

TEST(RndCryptLevel2, CleanHexInputIgnoresBlanksAndLowerCase) {
    clsRndCrypt crypt;
    std::string key = "k";
    std::uint8_t level = 1;
    std::string tidy = "414243";
    std::string messy = " 41 x42-43 zz";
    const std::string expected = crypt.RndCryptLevel2(tidy, key, level, 2, clsRndCrypt::HexText,
                                                      clsRndCrypt::HexText, false);
    EXPECT_EQ(crypt.RndCryptLevel2(messy, key, level, 2, clsRndCrypt::HexText, clsRndCrypt::HexText,
                                   true),
              expected);
    EXPECT_EQ(messy, "414243"); // the cleaned text is left in the argument
}

} // namespace
} // namespace lokmar
