/*
 * Compares the two trimming functions on the same texts and checks that the result is a view, not
 * a copy.
 */
#include "platform/TextTrim.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

struct TrimCase {
    std::string_view text;
    std::string_view spaces;
    std::string_view spacesAndTabs;
};

TEST(TextTrim, SpacesOnlyKeepsTabsWhileSpacesAndTabsTakesBoth) {
    // Only the ends are trimmed, so the blank in "a b" stays, and neither function takes CR or LF.
    const TrimCase cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {" \t ", "\t", ""},
        {"  a b  ", "a b", "a b"},
        {"\t a \t", "\t a \t", "a"},
        {"a", "a", "a"},
        {" \r\n ", "\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimSpaces(c.text), c.spaces) << '"' << c.text << '"';
        EXPECT_EQ(TrimSpacesAndTabs(c.text), c.spacesAndTabs) << '"' << c.text << '"';
    }
}

TEST(TextTrim, TheResultViewsTheGivenText) {
    const std::string_view text = "  kept  ";
    const std::string_view trimmed = TrimSpaces(text);
    // Two leading spaces are skipped, so the view starts at offset 2 of the original characters
    // and is valid only as long as they are.
    EXPECT_EQ(trimmed.data(), text.data() + 2);
}

} // namespace
} // namespace lokmar
