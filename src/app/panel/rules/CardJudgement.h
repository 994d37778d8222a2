#pragma once

// Which cards of the panel Apply judges. Apply writes a card box whose text differs from the
// card the handle holds in that slot (typed, edited, placed by auto-assign or Import); such a card
// is judged by the card rule against every other card, the held ones included. A box that still
// shows the card the handle holds is left as it is and only read back, so nothing about that
// card may block Apply: a held card that the rule would refuse (a second copy of a card, eight
// zeros, a text that is no card) is only pointed out, as a warning.

#include "app/panel/rules/CardSlotVerdicts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokmar {

// The card boxes of the panel beside what the handle holds.
struct PanelCardTexts {
    CardBoxes boxes;             // txtCardNoAssignment(0..49)
    CardBoxes held;              // the handle's card slots 0-49
    CardBoxes placed;            // the card the program put into each box (empty: none)
    std::string adminCard;       // txtUtilityCardNo
    std::string heldAdminCard;   // the handle's card slot 50
    std::string placedAdminCard; // the card the program put into the administrator card box
};

// The box shows the card the handle holds in its slot: Apply leaves it as it is.
bool IsHeldCard(std::string_view box, std::string_view held);

// One card box's verdict, the one the box check, the indicator tick and Apply all give: a held
// card is accepted; any other card is judged by the rule of its origin.
CardVerdict JudgeCardBox(const PanelCardTexts& cards, int index);
// The administrator card box's verdict, alike.
CardVerdict JudgeAdminCardBox(const PanelCardTexts& cards);

// A held card the rule would refuse: where it stands (a user box 0-49, or kAdminCardSlot) and
// the refusal it would get.
struct HeldCardWarning {
    int slot = -1;
    CardVerdict verdict;
    bool operator==(const HeldCardWarning&) const = default;
};

struct CardJudgement {
    std::optional<CardVerdict> refusal; // the first card Apply would write and may not
    int refusedSlot = -1;               // its box: 0-49, or kAdminCardSlot
    std::vector<HeldCardWarning> warnings;
};

// Every user box up to lastUserSlot and, when adminSlotInUse says slot 50 is Apply's to write
// (general models with that slot in use), the administrator card box.
CardJudgement JudgeCards(const PanelCardTexts& cards, int lastUserSlot, bool adminSlotInUse);

} // namespace lokmar
