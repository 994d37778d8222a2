#pragma once

// How the configuration panel judges what the technician typed: pure functions over the texts
// of the boxes, so the indicator tick, Apply and the card boxes share one set of rules.

#include "app/panel/rules/CardRule.h"
#include "link/engine/HandleBuffer.h"

#include <string>
#include <string_view>

namespace lokmar {

// The field states of the panel's typed fields: 0 empty, 1 valid, 2 refused (zone, rack, name),
// the pair codes 0-9 of the passcodes and the administrator card's code 0-7. All start valid.
struct PanelFieldStates {
    int NameState = 1;
    int ZoneState = 1;
    int RackState = 1;
    int AdminCodeState = 1;
    int UserCodeState = 1;
    int AdminCardState = 1;
};

// Zone, rack or name: 0 empty, 1 valid (1-16 characters of the free-name class), 2 refused.
int TextFieldState(std::string_view text);

// A passcode: exactly six decimal digits.
bool IsPasscodeText(std::string_view text);

// What CheckAdminCardNo looks at: the dual-card box, whether a handle answers, the text of the
// administrator card box, where that text comes from and whether a user slot box holds it.
struct AdminCardFacts {
    bool dualCard = false;
    bool handleAnswers = false;
    std::string_view text;
    bool heldByUserSlot = false;
    CardOrigin origin = CardOrigin::Typed;
    // The box shows the card the handle holds in slot 50, which Apply leaves as it is.
    bool heldAsIs = false;
};
// 0 not in dual-card mode or empty, 1 valid (a card the handle holds as it is counts valid; the
// tick points out one the rule would refuse as a warning), 2 wrong length, 3 a user card, 4 eight
// zeros, 6 not of the card form its origin asks for (CardRule.h), 7 no handle answers.
int CheckAdminCardNo(const AdminCardFacts& facts);

// The pair code of a new code and its confirmation (0 both empty ... 9 valid but different).
int PasscodePairCode(std::string_view newCode, std::string_view confirmation);
// The same, but an empty pair becomes 6 when Apply would have no code to write for it: the
// current code it then keeps (txtUtilityK32(4) or (5)) is not six digits, or the handle's
// configuration password (field 09) marks the codes as still to be set (its 13th character,
// trimmed, is "1").
int PasscodePairState(std::string_view newCode, std::string_view confirmation,
                      std::string_view currentCode, std::string_view field09);
// Both empty, or both valid and equal.
bool CheckPasscodePair(std::string_view newCode, std::string_view confirmation);

// A field's indicator; Warning points out what the handle holds and Apply leaves as it is.
enum class Indicator { Hidden, Tick, Cross, Warning };
struct PairDisplay {
    Indicator newCode;
    Indicator confirmation;
    bool newCodeRed;
    bool confirmationRed;
};
PairDisplay PasscodePairDisplay(int pairCode);

// The status line's verdict: whether every field of the model group is valid, and which message
// (AppMsg number) the line shows; cardNo fills "[CardNo]" of message 33.
struct StatusVerdict {
    bool valid = false;
    int message = 48;
    std::string cardNo;
    bool operator==(const StatusVerdict&) const = default;
};
StatusVerdict PanelStatus(int model, const PanelFieldStates& states,
                          std::string_view adminCardText);

// The action buttons that follow the verdict (Cancel never does).
struct ActionButtonStates {
    bool apply, cardEdit, clear, exportFile, importFile, firmware;
    bool operator==(const ActionButtonStates&) const = default;
};
ActionButtonStates ActionButtonsFor(bool valid, bool applyInProgress);

} // namespace lokmar
