/*
 * Runs IsValidText over a table of texts, each with a class, a length range and the expected
 * answer, then over the empty text for classes 1 to 12. Between them the rows fix three things:
 * which characters a class lets through, when the limits count, and what a number outside the
 * known classes does.
 */
#include "core/InputValidation.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

struct Case {
    std::string text;
    int charClass;
    int minLength;
    int maxLength;
    bool valid;
};

TEST(IsValidText, CharacterClassesAndLengths) {
    // AnyText ignores both limits: 40 characters pass a maximum of 16 and a single tab passes a
    // minimum of 5. For the other classes a maximum of 0 sets no upper limit, so "CAPS" passes
    // with 0, 0, while seven or nine digits fail the range 8 to 8. The unknown classes 13 and -1
    // accept the empty text but refuse one character.
    const Case cases[] = {
        {std::string(40, 'x'), AnyText, 0, 16, true},
        {"\t", AnyText, 5, 1, true},
        {"12345678", Digits, 8, 8, true},
        {"1234567", Digits, 8, 8, false},
        {"123456789", Digits, 8, 8, false},
        {"1234 678", Digits, 8, 8, false},
        {"1234A678", Digits, 8, 8, false},
        {"Rack_01-a.b/c", FreeName, 1, 16, true},
        {"Rack 01", FreeName, 1, 16, false},
        {"Rack#1", FreeName, 1, 16, false},
        {"R&D", FreeName, 1, 16, false},
        {"a;b", FreeName, 1, 16, false},
        {"it's", FreeName, 1, 16, false},
        {"say\"x\"", FreeName, 1, 16, false},
        {"a\\b", FreeName, 1, 16, false},
        {std::string(17, 'n'), FreeName, 1, 16, false},
        {"", FreeName, 1, 16, false},
        {"CAPS", UpperLetters, 0, 0, true},
        {"CAPs", UpperLetters, 0, 0, false},
        {"abc", LowerLetters, 0, 0, true},
        {"aBc", Letters, 0, 0, true},
        {"aB3", LettersDigits, 0, 0, true},
        {"aB 3", LettersDigitsBlank, 0, 0, true},
        {"AB3", UpperLettersDigits, 0, 0, true},
        {"aB3", UpperLettersDigits, 0, 0, false},
        {" !~", PrintableWithBlank, 0, 0, true},
        {" !~", Printable, 0, 0, false},
        {"12*#- 3", PhoneNumber, 0, 0, true},
        {"12+3", PhoneNumber, 0, 0, false},
        {"tech@site.example", EmailAddress, 0, 0, true},
        {"tech@siteexample", EmailAddress, 0, 0, false},
        {"a@b@c.d", EmailAddress, 0, 0, false},
        {"@a.b", EmailAddress, 0, 0, false},
        {"a@b.c.", EmailAddress, 0, 0, false},
        {"_a@b.c", EmailAddress, 0, 0, false},
        {"a@b.c-", EmailAddress, 0, 0, false},
        {"a b@c.d", EmailAddress, 0, 0, false},
        {"first.@host.org", EmailAddress, 0, 0, true},
        {"a@b..c", EmailAddress, 0, 0, true},
        {"", EmailAddress, 0, 0, false},
        {"", 13, 0, 0, true},
        {"a", 13, 0, 0, false},
        {"", -1, 0, 0, true},
        {"1", -1, 0, 0, false},
        {"caf\xE9", PrintableWithBlank, 0, 0, false},
        {"a\tb", PrintableWithBlank, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The rows share this one line, so the text and class are streamed to tell which row
        // failed.
        EXPECT_EQ(IsValidText(c.text, c.charClass, c.minLength, c.maxLength), c.valid)
            << "'" << c.text << "' class " << c.charClass;
    }
}

TEST(IsValidText, EmptyTextPassesEveryClassButTheAddressWithoutMinimum) {
    for (int charClass = 1; charClass <= 12; ++charClass) {
        EXPECT_EQ(IsValidText("", charClass, 0, 0), charClass != EmailAddress) << charClass;
        // A minimum of 1 refuses the empty text in all twelve classes.
        EXPECT_FALSE(IsValidText("", charClass, 1, 0)) << charClass;
    }
}

} // namespace
} // namespace lokmar
