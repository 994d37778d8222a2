/*
 * Searches the user card boxes for a card and turns the result into a verdict on a box's text or a
 * place for a presented card. Both text checks accept an empty box, then test the form and the
 * zeros, and look for a clash with another card last; the first test that fails picks the message.
 * The boxes are only read here, so the caller has to act on the verdict or placement.
 */
#include "app/panel/rules/CardSlotVerdicts.h"

#include <algorithm>
#include <optional>

namespace lokmar {

namespace {

enum CardMessage {
    kMsgAccepted = 24,
    kMsgDuplicate = 27,
    kMsgIsAdminCard = 30,
    kMsgZeros = 31,
    kMsgNotEightDigits = 32,
    kMsgAdminIsUserCard = 33,
    kMsgAdminAccepted = 47,
};

// The checks both boxes share: the card form of the origin (the empty-slot mark is no card), not
// eight zeros. Nothing when they pass.
std::optional<CardVerdict> FormRefusal(std::string_view text, CardOrigin origin) {
    // The mark needs its own test, since "FFFFFFFF" passes the hexadecimal form asked of a handle
    // card.
    if (!HasCardForm(text, origin) || SameCard(text, "FFFFFFFF"))
        return CardVerdict{false, kMsgNotEightDigits, {}, 0};
    if (text == "00000000")
        return CardVerdict{false, kMsgZeros, {}, 0};
    return std::nullopt;
}

} // namespace

int CheckCardNoAssigned(const CardBoxes& boxes, std::string_view cardNo, int maxCount) {
    if (cardNo.empty())
        return 0;
    int count = 0;
    for (const std::string& box : boxes) {
        // With maxCount 1 the first match brings count to 1 and the search goes on; a second
        // brings it to 2 and ends it with 1000.
        if (SameCard(box, cardNo) && ++count > std::max(maxCount, 0))
            return 1000;
    }
    return -1;
}

int FindCardNoSlot(const CardBoxes& boxes, std::string_view cardNo, int excludeIndex) {
    if (cardNo.empty())
        return 0;
    for (int i = 0; i < kUserCardSlots; ++i) {
        if (i != excludeIndex && SameCard(boxes[static_cast<std::size_t>(i)], cardNo))
            return i;
    }
    return -1;
}

CardVerdict CheckCardSlotText(const CardBoxes& boxes, int index, std::string_view adminCardText,
                              CardOrigin origin) {
    // at() throws std::out_of_range for an index outside the boxes; a negative one becomes a huge
    // value in the cast and throws too.
    const std::string& text = boxes.at(static_cast<std::size_t>(index));
    if (text.empty())
        return {true, kMsgAccepted, {}, 0};
    if (auto refusal = FormRefusal(text, origin))
        return *refusal;
    if (SameCard(text, adminCardText))
        return {false, kMsgIsAdminCard, text, 0};
    // The box itself is left out, or its card would clash with itself. Boxes count from 0 and the
    // message from 1, so a match in box 4 reports 5.
    if (const int other = FindCardNoSlot(boxes, text, index); other >= 0)
        return {false, kMsgDuplicate, text, other + 1};
    return {true, kMsgAccepted, {}, 0};
}

CardVerdict CheckAdminCardText(const CardBoxes& boxes, std::string_view text, CardOrigin origin) {
    if (text.empty())
        return {true, kMsgAdminAccepted, {}, 0};
    if (auto refusal = FormRefusal(text, origin))
        return *refusal;
    // The limit 0 makes a single user box with this card enough to refuse it.
    if (CheckCardNoAssigned(boxes, text, 0) >= 0)
        return {false, kMsgAdminIsUserCard, std::string(text), 0};
    return {true, kMsgAdminAccepted, {}, 0};
}

CardPlacement PlacePresentedCard(const CardBoxes& boxes, std::string_view card,
                                 std::string_view adminCardText) {
    if (ReceivedCard(card).empty())
        return {CardPlacement::NotACard, -1};
    if (SameCard(card, adminCardText))
        return {CardPlacement::AdminCard, -1};
    int firstEmpty = -1;
    // The loop goes on past the first empty box because the card may sit further down: with box 2
    // empty and the card in box 7, the answer is AlreadyIn 7, not Placed 2.
    for (int i = 0; i < kUserCardSlots; ++i) {
        const std::string& box = boxes[static_cast<std::size_t>(i)];
        if (box.empty() && firstEmpty < 0)
            firstEmpty = i;
        if (SameCard(box, card))
            return {CardPlacement::AlreadyIn, i};
    }
    if (firstEmpty >= 0)
        return {CardPlacement::Placed, firstEmpty};
    return {CardPlacement::Full, -1};
}

} // namespace lokmar
