#include "db/Utf8Text.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// Latin-1 text survives the way to UTF-8 digits and back; whatever else the database holds comes
// back as nothing (strict) or with "?" in its place (marked).
TEST(Utf8TextTest, ConvertsAtTheBoundary) {
    const struct {
        const char* hex;
        std::optional<std::string> latin1;
        const char* marked;
    } cases[] = {
        {"", "", ""},
        {"616263", "abc", "abc"},
        {"636166c3a9", "caf\xE9", "caf\xE9"},
        {"c280c3bf", "\x80\xFF", "\x80\xFF"},
        {"4142", "AB", "AB"},
        {"e282ac", std::nullopt, "?"},      // the euro sign
        {"41f09f9982", std::nullopt, "A?"}, // four bytes
        {"41c3", std::nullopt, "A?"},       // cut short
        {"41c0af42", std::nullopt, "A??B"}, // overlong "/"
        {"80", std::nullopt, "?"},          // a continuation byte alone
        {"4", std::nullopt, "?"},           // not a byte
        {"zz", std::nullopt, "?"},          // not hexadecimal
        {"E282AC41", std::nullopt, "?A"},   // upper-case digits read too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8HexToLatin1(c.hex), c.latin1) << c.hex;
        EXPECT_EQ(Utf8HexToLatin1Marked(c.hex), c.marked) << c.hex;
    }
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    EXPECT_EQ(Utf8HexToLatin1(Latin1ToUtf8Hex(everyByte)), everyByte);
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(LogText("a\r\nb\x7F\xE9"), "a??b?\xE9");
}

} // namespace
} // namespace lokmar
