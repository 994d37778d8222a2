/*
 * Card numbers are looked up, judged and placed in a set of boxes, with no handle or window
 * involved. The two searches return bare numbers, the two text checks return a verdict with a
 * message number, and the placement returns an outcome with a box index. Box indexes count from
 * zero, but the slot reported inside a verdict counts from one. A text's origin decides whether
 * hexadecimal letters are allowed.
 */
#include "app/panel/rules/CardSlotVerdicts.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// Boxes not listed keep their default text, which the tests rely on being empty.
CardBoxes Boxes(std::initializer_list<std::pair<int, const char*>> filled) {
    CardBoxes boxes;
    for (const auto& [i, text] : filled)
        boxes[static_cast<std::size_t>(i)] = text;
    return boxes;
}

TEST(CardSlotVerdicts, SearchesReturnZeroForAnEmptyNumber) {
    const CardBoxes boxes = Boxes({{3, "12345678"}, {9, "12345678"}});
    EXPECT_EQ(CheckCardNoAssigned(boxes, "", 5), 0);
    // Zero is also the index of the first box, so this result means something only when the number
    // is known not to be empty.
    EXPECT_EQ(FindCardNoSlot(boxes, "", 3), 0);
    // The number stands in two boxes. The answer is 1000 while that count exceeds the last
    // argument, as with 0 and 1, and -1 once it does not, as with 2.
    EXPECT_EQ(CheckCardNoAssigned(boxes, "12345678", 0), 1000);
    EXPECT_EQ(CheckCardNoAssigned(boxes, "12345678", 1), 1000);
    EXPECT_EQ(CheckCardNoAssigned(boxes, "12345678", 2), -1);
    EXPECT_EQ(CheckCardNoAssigned(boxes, "87654321", 0), -1);
    // The last argument is the box to leave out: without box 3 the match is 9, and without box 20
    // the lowest match, 3, is found.
    EXPECT_EQ(FindCardNoSlot(boxes, "12345678", 3), 9);
    EXPECT_EQ(FindCardNoSlot(boxes, "12345678", 20), 3);
    EXPECT_EQ(FindCardNoSlot(boxes, "87654321", 3), -1);
}

TEST(CardSlotVerdicts, SlotBoxChecks) {
    struct Case {
        const char* text;
        const char* admin;
        CardVerdict verdict;
    };
    const Case cases[] = {
        {"", "", {true, 24, "", 0}},
        {"1234567", "", {false, 32, "", 0}},
        {"123456789", "", {false, 32, "", 0}},
        {"1234567A", "", {false, 32, "", 0}},
        {"1234.678", "", {false, 32, "", 0}},
        {"00000000", "", {false, 31, "", 0}},
        {"55555555", "55555555", {false, 30, "55555555", 0}},
        {"12345678", "", {false, 27, "12345678", 8}}, // the lowest other slot, one-based
        {"87654321", "", {true, 24, "", 0}},
    };
    for (const Case& c : cases) {
        CardBoxes boxes = Boxes({{7, "12345678"}, {11, "12345678"}});
        // The text under test sits in its own box, so the duplicate search must skip box 20 or
        // every card would clash with itself.
        boxes[20] = c.text;
        EXPECT_EQ(CheckCardSlotText(boxes, 20, c.admin), c.verdict) << c.text;
    }
}

// A card from the handle or a file is taken as the handle reports cards: hexadecimal digits in
// either case pass, the other checks stay and compare cards without regard to case. A typed
// number keeps the decimal rule.
TEST(CardSlotVerdicts, CardFromTheHandleIsJudgedAsHexadecimal) {
    struct Case {
        const char* text;
        CardVerdict verdict;
    };
    const Case cases[] = {
        {"0A1B2C3D", {true, 24, "", 0}},          {"87654321", {true, 24, "", 0}},
        {"0a1b2c3d", {true, 24, "", 0}},          {"0A1B2C3", {false, 32, "", 0}},
        {"FFFFFFFF", {false, 32, "", 0}}, // the empty-slot mark is no card
        {"ffffffff", {false, 32, "", 0}},         {"00000000", {false, 31, "", 0}},
        {"5555aaaa", {false, 30, "5555aaaa", 0}}, {"abcdef01", {false, 27, "abcdef01", 8}},
    };
    for (const Case& c : cases) {
        // The stored card is in upper case while the case below types abcdef01; the verdict
        // repeats the text as it stands in the box, not as stored.
        CardBoxes boxes = Boxes({{7, "ABCDEF01"}});
        boxes[20] = c.text;
        EXPECT_EQ(CheckCardSlotText(boxes, 20, "5555AAAA", CardOrigin::FromHandle), c.verdict)
            << c.text;
    }
    CardBoxes typed = Boxes({{20, "0A1B2C3D"}});
    EXPECT_EQ(CheckCardSlotText(typed, 20, "", CardOrigin::Typed), (CardVerdict{false, 32, "", 0}));
}

TEST(CardSlotVerdicts, AdministratorBoxChecks) {
    const CardBoxes boxes = Boxes({{4, "12345678"}});
    // An empty box passes this check by itself. Requiring a card when dual card is on happens in
    // BuildApplyBatch, which refuses with 32.
    EXPECT_EQ(CheckAdminCardText(boxes, ""), (CardVerdict{true, 47, "", 0}));
    EXPECT_EQ(CheckAdminCardText(boxes, "1234567"), (CardVerdict{false, 32, "", 0}));
    EXPECT_EQ(CheckAdminCardText(boxes, "00000000"), (CardVerdict{false, 31, "", 0}));
    // Unlike message 27 for user boxes, this verdict gives no slot for the clash: box 4 holds the
    // card, yet the last value is 0.
    EXPECT_EQ(CheckAdminCardText(boxes, "12345678"), (CardVerdict{false, 33, "12345678", 0}));
    EXPECT_EQ(CheckAdminCardText(boxes, "87654321"), (CardVerdict{true, 47, "", 0}));
    // The administrator card the handle holds: hexadecimal digits pass as they do in a user box.
    EXPECT_EQ(CheckAdminCardText(boxes, "5A5A0B0B"), (CardVerdict{false, 32, "", 0}));
    EXPECT_EQ(CheckAdminCardText(boxes, "5A5A0B0B", CardOrigin::FromHandle),
              (CardVerdict{true, 47, "", 0}));
}

TEST(CardSlotVerdicts, PresentedCardGoesToTheFirstEmptyBox) {
    CardBoxes boxes;
    for (int i = 0; i < 10; ++i)
        boxes[static_cast<std::size_t>(i)] = "1000000" + std::to_string(i);
    // Box 4 is now a gap among filled boxes, so it must be chosen ahead of the empty ones from 10
    // on.
    boxes[4].clear();
    EXPECT_EQ(PlacePresentedCard(boxes, "22222222", ""), (CardPlacement{CardPlacement::Placed, 4}));
    // The card is found in box 7 although box 4 before it is empty: the boxes are searched for the
    // card before a free one is used.
    EXPECT_EQ(PlacePresentedCard(boxes, "10000007", ""),
              (CardPlacement{CardPlacement::AlreadyIn, 7}));
    EXPECT_EQ(PlacePresentedCard(boxes, "33333333", "33333333"),
              (CardPlacement{CardPlacement::AdminCard, -1}));
    // Cards compare without regard to case; a text that is no card goes nowhere.
    boxes[8] = "0A1B2C3D";
    EXPECT_EQ(PlacePresentedCard(boxes, "0a1b2c3d", ""),
              (CardPlacement{CardPlacement::AlreadyIn, 8}));
    EXPECT_EQ(PlacePresentedCard(boxes, "5a5a0b0b", "5A5A0B0B"),
              (CardPlacement{CardPlacement::AdminCard, -1}));
    EXPECT_EQ(PlacePresentedCard(boxes, "0A1B2C3G", ""),
              (CardPlacement{CardPlacement::NotACard, -1}));
    // Every box is filled, so a new card has nowhere to go.
    boxes.fill("44444444");
    EXPECT_EQ(PlacePresentedCard(boxes, "22222222", ""), (CardPlacement{CardPlacement::Full, -1}));
}

} // namespace
} // namespace lokmar
