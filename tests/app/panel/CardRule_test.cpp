#include "app/panel/rules/CardRule.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// The two forms: a typed card is eight decimal digits, a card from the handle or a file eight
// hexadecimal digits in either case.
TEST(CardRule, FormFollowsTheOrigin) {
    struct Case {
        const char* text;
        bool typed, fromHandle;
    };
    const Case cases[] = {
        {"12345678", true, true},   {"0A1B2C3D", false, true},   {"0a1b2c3d", false, true},
        {"0A1B2C3", false, false},  {"0A1B2C3D4", false, false}, {"0A1B2C3G", false, false},
        {"0A1B 2C3", false, false}, {"1234.678", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasCardForm(c.text, CardOrigin::Typed), c.typed) << c.text;
        EXPECT_EQ(HasCardForm(c.text, CardOrigin::FromHandle), c.fromHandle) << c.text;
    }
}

// What the reader or a file gives becomes a card in upper case, or nothing.
TEST(CardRule, ReceivedCardsTakeTheOneCase) {
    EXPECT_EQ(ReceivedCard("0a1b2c3d"), "0A1B2C3D");
    EXPECT_EQ(ReceivedCard("ABCD1234"), "ABCD1234");
    EXPECT_EQ(ReceivedCard("12345678"), "12345678");
    EXPECT_EQ(ReceivedCard("FFFFFFFF"), "") << "the empty-slot mark";
    EXPECT_EQ(ReceivedCard("ffffffff"), "");
    EXPECT_EQ(ReceivedCard("0A1B2C3G"), "");
    EXPECT_EQ(ReceivedCard("1234567"), "");
    EXPECT_TRUE(SameCard("0a1b2c3d", "0A1B2C3D"));
    EXPECT_FALSE(SameCard("0A1B2C3D", "0A1B2C3E"));
}

// A box's text comes from the handle while it is the card held in its slot or the card the
// program put there; any other text was typed.
TEST(CardRule, OriginOfABoxText) {
    EXPECT_EQ(OriginOfCardText("0BADCAFE", "0BADCAFE", ""), CardOrigin::FromHandle);
    EXPECT_EQ(OriginOfCardText("0A1B2C3D", "FFFFFFFF", "0A1B2C3D"), CardOrigin::FromHandle);
    EXPECT_EQ(OriginOfCardText("0A1B2C3E", "0BADCAFE", "0A1B2C3D"), CardOrigin::Typed);
    EXPECT_EQ(OriginOfCardText("", "", ""), CardOrigin::Typed);
}

} // namespace
} // namespace lokmar
