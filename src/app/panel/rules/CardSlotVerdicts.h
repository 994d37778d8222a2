#pragma once

// The 50 user card boxes of the panel as texts: duplicate searches, the checks of a typed card
// number and where a presented card goes.

#include <array>
#include <string>
#include <string_view>

namespace lokmar {

inline constexpr int kUserCardSlots = 50;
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

// The text of user box `index`, with the administrator card box's text beside it. A typed
// number must be eight decimal digits; a card the handle presented (placed by auto-assign) is
// taken as the handle reported it, eight hexadecimal digits. Both are then checked against
// "00000000", the administrator card and the other boxes.
enum class CardOrigin { Typed, Presented };
CardVerdict CheckCardSlotText(const CardBoxes& boxes, int index, std::string_view adminCardText,
                              CardOrigin origin = CardOrigin::Typed);
// The text of the administrator card box (dual-card mode).
CardVerdict CheckAdminCardText(const CardBoxes& boxes, std::string_view text);

// Where a presented card goes (auto-assign).
struct CardPlacement {
    enum Kind { AdminCard, AlreadyIn, Placed, Full } kind = Full;
    int slot = -1; // the box found or filled
    bool operator==(const CardPlacement&) const = default;
};
CardPlacement PlacePresentedCard(const CardBoxes& boxes, std::string_view card,
                                 std::string_view adminCardText);

} // namespace lokmar
