/*
 * Decides which cards on the panel may be written. A box that still shows the handle's card is
 * accepted as it stands, and other texts go to the card rule together with their origin.
 * JudgeCards applies this to the user boxes and, if asked, the administrator box, gathering one
 * refusal and a list of warnings.
 */
#include "app/panel/rules/CardJudgement.h"

#include <algorithm>

namespace lokmar {

bool IsHeldCard(std::string_view box, std::string_view held) {
    // An empty box is never held, even if the slot's text is empty too.
    return !box.empty() && box == held;
}

CardVerdict JudgeCardBox(const PanelCardTexts& cards, int index) {
    const auto slot = static_cast<std::size_t>(index);
    const std::string& box = cards.boxes.at(slot);
    // The at() calls check the index here, so the plain indexing further down is within range.
    if (IsHeldCard(box, cards.held.at(slot)))
        return CheckCardSlotText({}, 0, {}); // accepted, as an empty box is
    return CheckCardSlotText(cards.boxes, index, cards.adminCard,
                             OriginOfCardText(box, cards.held[slot], cards.placed[slot]));
}

CardVerdict JudgeAdminCardBox(const PanelCardTexts& cards) {
    if (IsHeldCard(cards.adminCard, cards.heldAdminCard))
        return CheckAdminCardText({}, {});
    return CheckAdminCardText(
        cards.boxes, cards.adminCard,
        OriginOfCardText(cards.adminCard, cards.heldAdminCard, cards.placedAdminCard));
}

namespace {

// The verdict a held card would get were it written.
CardVerdict HeldCardVerdict(const PanelCardTexts& cards, int slot) {
    // The origin is fixed to FromHandle, since a held card came from there.
    if (slot == kAdminCardSlot)
        return CheckAdminCardText(cards.boxes, cards.adminCard, CardOrigin::FromHandle);
    return CheckCardSlotText(cards.boxes, slot, cards.adminCard, CardOrigin::FromHandle);
}

} // namespace

CardJudgement JudgeCards(const PanelCardTexts& cards, int lastUserSlot, bool adminSlotInUse) {
    CardJudgement judgement;
    // Held cards can only add warnings, and all of them are kept. Of the other cards, only the
    // first refused one is recorded, so the lowest slot wins.
    const auto judge = [&](int slot, bool held, const CardVerdict& verdict) {
        if (held) {
            if (const CardVerdict would = HeldCardVerdict(cards, slot); !would.accepted)
                judgement.warnings.push_back({slot, would});
        } else if (!verdict.accepted && !judgement.refusal) {
            judgement.refusal = verdict;
            judgement.refusedSlot = slot;
        }
    };
    for (int i = 0; i <= std::min(lastUserSlot, kUserCardSlots - 1); ++i) {
        const auto slot = static_cast<std::size_t>(i);
        judge(i, IsHeldCard(cards.boxes[slot], cards.held[slot]), JudgeCardBox(cards, i));
    }
    // Judged last, so a refused user card is reported ahead of the administrator card.
    if (adminSlotInUse)
        judge(kAdminCardSlot, IsHeldCard(cards.adminCard, cards.heldAdminCard),
              JudgeAdminCardBox(cards));
    return judgement;
}

} // namespace lokmar
