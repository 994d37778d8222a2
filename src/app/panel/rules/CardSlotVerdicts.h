#pragma once

// The 50 user card boxes of the panel as texts: duplicate searches, the checks of a card number
// in a box and where a presented card goes. Cards are compared by SameCard (CardRule.h).

#include "app/panel/rules/CardRule.h"

#include <array>
#include <string>
#include <string_view>

namespace lokmar {

inline constexpr int kUserCardSlots = 50;
inline constexpr int kAdminCardSlot = 50; // the slot of the administrator card box
using CardBoxes = std::array<std::string, kUserCardSlots>;

// 0 for an empty card number; else 1000 as soon as more than maxCount boxes hold it (with
// maxCount 0 or less at the first), or -1.
int CheckCardNoAssigned(const CardBoxes& boxes, std::string_view cardNo, int maxCount);
// 0 for an empty card number; else the lowest box other than excludeIndex holding it, or -1.
int FindCardNoSlot(const CardBoxes& boxes, std::string_view cardNo, int excludeIndex);

// The verdict on a typed card number: accepted or refused with its message (AppMsg number)
// and the texts of its "[CardNo]" and "[CardSlotIndex]" (one-based).
struct CardVerdict {
    bool accepted = true;
    int message = 0;
    std::string cardNo;
    int slotNumber = 0;
    bool operator==(const CardVerdict&) const = default;
};

// The text of user box `index`, with the administrator card box's text beside it: the card form
// its origin asks for (CardRule.h), then not "00000000", not the administrator card, in no other
// box.
CardVerdict CheckCardSlotText(const CardBoxes& boxes, int index, std::string_view adminCardText,
                              CardOrigin origin = CardOrigin::Typed);
// The text of the administrator card box (dual-card mode), by the same rule.
CardVerdict CheckAdminCardText(const CardBoxes& boxes, std::string_view text,
                               CardOrigin origin = CardOrigin::Typed);

// Where a presented card goes (auto-assign). A text that is no card from the handle (eight
// hexadecimal digits) is NotACard and goes nowhere.
struct CardPlacement {
    enum Kind { NotACard, AdminCard, AlreadyIn, Placed, Full } kind = Full;
    int slot = -1; // the box found or filled
    bool operator==(const CardPlacement&) const = default;
};
CardPlacement PlacePresentedCard(const CardBoxes& boxes, std::string_view card,
                                 std::string_view adminCardText);

} // namespace lokmar
