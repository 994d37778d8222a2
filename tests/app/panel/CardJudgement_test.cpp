#include "app/panel/rules/CardJudgement.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// The handle holds 12345678 in slots 6 and 7 (one-based 7 and 8), eight zeros in slot 2 and a
// text that is no card in slot 3; the boxes show them as the handle holds them.
PanelCardTexts HeldCards() {
    PanelCardTexts cards;
    cards.held.fill("FFFFFFFF");
    for (const auto& [slot, card] : {std::pair{6, "12345678"}, std::pair{7, "12345678"},
                                     std::pair{2, "00000000"}, std::pair{3, "0A1B2C3G"}}) {
        cards.held[static_cast<std::size_t>(slot)] = card;
        cards.boxes[static_cast<std::size_t>(slot)] = card;
    }
    cards.heldAdminCard = "FFFFFFFF";
    return cards;
}

TEST(CardJudgement, HeldCardsAreOnlyPointedOut) {
    const CardJudgement judgement = JudgeCards(HeldCards(), 54, true);
    EXPECT_FALSE(judgement.refusal);
    const std::vector<HeldCardWarning> expected{
        {2, {false, 31, "", 0}},
        {3, {false, 32, "", 0}},
        {6, {false, 27, "12345678", 8}},
        {7, {false, 27, "12345678", 7}},
    };
    EXPECT_EQ(judgement.warnings, expected);
    for (int slot : {2, 3, 6, 7})
        EXPECT_TRUE(JudgeCardBox(HeldCards(), slot).accepted) << "the box check agrees: " << slot;
}

// What Apply writes is judged against every other card, the held ones included; the first card
// refused names its box.
TEST(CardJudgement, WrittenCardsAreJudgedAgainstEveryCard) {
    struct Case {
        const char* what;
        int slot; // the box written, 50 the administrator card box
        const char* text;
        const char* placed;
        CardVerdict verdict;
    };
    const Case cases[] = {
        {"a typed duplicate of a held card", 20, "12345678", "", {false, 27, "12345678", 7}},
        {"a held card edited into another held one", 6, "0A1B2C3G", "", {false, 32, "", 0}},
        {"a placed card a held box holds in another case",
         20,
         "0a1b2c3g",
         "0a1b2c3g",
         {false, 32, "", 0}},
        {"typed eight zeros", 20, "00000000", "", {false, 31, "", 0}},
        {"a typed card that is new", 20, "87654321", "", {true, 24, "", 0}},
        {"an emptied held box", 7, "", "", {true, 24, "", 0}},
        {"an administrator card a held box holds", 50, "12345678", "", {false, 33, "12345678", 0}},
        {"a new administrator card", 50, "87654321", "", {true, 47, "", 0}},
    };
    for (const Case& c : cases) {
        PanelCardTexts cards = HeldCards();
        if (c.slot == 50) {
            cards.adminCard = c.text;
            cards.placedAdminCard = c.placed;
        } else {
            cards.boxes[static_cast<std::size_t>(c.slot)] = c.text;
            cards.placed[static_cast<std::size_t>(c.slot)] = c.placed;
        }
        const CardVerdict box =
            c.slot == 50 ? JudgeAdminCardBox(cards) : JudgeCardBox(cards, c.slot);
        EXPECT_EQ(box, c.verdict) << c.what;
        const CardJudgement judgement = JudgeCards(cards, 54, true);
        EXPECT_EQ(judgement.refusal.has_value(), !c.verdict.accepted) << c.what;
        if (judgement.refusal) {
            EXPECT_EQ(*judgement.refusal, c.verdict) << c.what;
            EXPECT_EQ(judgement.refusedSlot, c.slot) << c.what;
        }
    }
}

// The administrator card the handle holds is left as it is too, pointed out when the rule would
// refuse it; a user card typed equal to it is refused.
TEST(CardJudgement, HeldAdministratorCard) {
    PanelCardTexts cards = HeldCards();
    cards.heldAdminCard = "12345678";
    cards.adminCard = "12345678";
    CardJudgement judgement = JudgeCards(cards, 54, true);
    EXPECT_FALSE(judgement.refusal);
    ASSERT_FALSE(judgement.warnings.empty());
    EXPECT_EQ(judgement.warnings.back(), (HeldCardWarning{50, {false, 33, "12345678", 0}}));
    EXPECT_TRUE(JudgeAdminCardBox(cards).accepted);
    // Slot 50 not Apply's to write (models 9-11): the box is not looked at.
    judgement = JudgeCards(cards, 54, false);
    EXPECT_NE(judgement.warnings.back().slot, 50);

    cards.boxes[20] = "12345678";
    EXPECT_EQ(JudgeCardBox(cards, 20), (CardVerdict{false, 30, "12345678", 0}));
}

} // namespace
} // namespace lokmar
