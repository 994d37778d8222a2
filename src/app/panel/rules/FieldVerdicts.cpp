/*
 * Turns the texts of the panel's boxes into small state codes, and those codes into indicators, a
 * status message and button states. The work runs in two steps: the field checks yield a code for
 * each field, then PanelStatus takes the stored codes and reports the first field that fails. A
 * code's meaning depends on its field, so a text field, an administrator card and a passcode pair
 * each have their own mapping to messages. The functions keep no state, so the caller must compute
 * the codes again after a box changes.
 */
#include "app/panel/rules/FieldVerdicts.h"

#include "core/InputValidation.h"
#include "link/engine/Text.h"

#include <algorithm>

namespace lokmar {

namespace {

constexpr int kFieldWidth = 16;
constexpr std::size_t kCardDigits = 8;
constexpr int kCodeDigits = 6;

// Message numbers of the status line.
enum StatusMessage {
    kMsgZerosCard = 31,
    kMsgCardNotDigits = 32,
    kMsgAdminIsUserCard = 33,
    kMsgFieldRefused = 48,
    kMsgFieldEmpty = 49,
    kMsgReady = 51,
    kMsgPasscodeIncomplete = 53,
    kMsgPasscodesDiffer = 54,
};

int TextFieldMessage(int state) {
    return state == 0 ? kMsgFieldEmpty : kMsgFieldRefused;
}

int AdminCardMessage(int state) {
    switch (state) {
    case 3:
        return kMsgAdminIsUserCard;
    case 4:
        return kMsgZerosCard;
    default:
        return kMsgCardNotDigits;
    }
}

int PasscodeMessage(int pairCode) {
    return pairCode == 9 ? kMsgPasscodesDiffer : kMsgPasscodeIncomplete;
}

} // namespace

int TextFieldState(std::string_view text) {
    if (text.empty())
        return 0;
    return IsValidText(text, FreeName, 1, kFieldWidth) ? 1 : 2;
}

bool IsPasscodeText(std::string_view text) {
    return IsValidText(text, Digits, kCodeDigits, kCodeDigits);
}

int CheckAdminCardNo(const AdminCardFacts& facts) {
    if (!facts.dualCard)
        return 0;
    if (!facts.handleAnswers)
        return 7;
    if (facts.text.empty())
        return 0;
    // Apply leaves the card the handle holds as it is: it cannot refuse it (CardJudgement.h).
    if (facts.heldAsIs)
        return 1;
    // Length is judged before form: a typed "1234" gives 2, while a typed "12AB34CD" has the right
    // length but letters in it and gives 6. The same text with the origin FromHandle passes both
    // tests.
    if (facts.text.size() != kCardDigits)
        return 2;
    if (!HasCardForm(facts.text, facts.origin))
        return 6;
    if (facts.text == "00000000")
        return 4;
    return facts.heldByUserSlot ? 3 : 1;
}

int PasscodePairCode(std::string_view newCode, std::string_view confirmation) {
    // Rows: new code empty / valid / not valid; columns: confirmation empty / valid / not valid.
    static constexpr int kCodes[3][3] = {{0, 4, 2}, {3, 1, 5}, {6, 7, 8}};
    const auto kind = [](std::string_view code) {
        return code.empty() ? 0 : (IsPasscodeText(code) ? 1 : 2);
    };
    // A valid new code with an empty confirmation reads row 1, column 0 and gives 3. The table
    // knows only the kind of each text, so its 1 for two valid codes still has to turn into 9 when
    // they differ.
    const int code = kCodes[kind(newCode)][kind(confirmation)];
    return code == 1 && newCode != confirmation ? 9 : code;
}

int PasscodePairState(std::string_view newCode, std::string_view confirmation,
                      std::string_view currentCode, std::string_view field09) {
    const int code = PasscodePairCode(newCode, confirmation);
    // Only the empty pair is looked at again. The borrowed 6 makes PanelStatus refuse the field
    // and PasscodePairDisplay show a cross at both boxes, although nothing was typed.
    if (code == 0 && (!IsPasscodeText(currentCode) ||
                      linktext::charAt(linktext::trimBlanks(field09), 13) == "1"))
        return 6;
    return code;
}

bool CheckPasscodePair(std::string_view newCode, std::string_view confirmation) {
    const int code = PasscodePairCode(newCode, confirmation);
    return code == 0 || code == 1;
}

PairDisplay PasscodePairDisplay(int pairCode) {
    switch (pairCode) {
    case 0:
        return {Indicator::Hidden, Indicator::Hidden, false, false};
    case 1:
        return {Indicator::Tick, Indicator::Tick, false, false};
    case 6:
    case 7:
    case 8:
        return {Indicator::Cross, Indicator::Cross, true, true};
    // Codes 2, 3, 4, 5 and 9 end here, with the cross and the red mark on the confirmation alone.
    default:
        return {Indicator::Tick, Indicator::Cross, false, true};
    }
}

// The order of the tests is the priority of the messages: with rack and zone both refused, the
// line speaks of the rack. A model outside both groups is never valid.
StatusVerdict PanelStatus(int model, const PanelFieldStates& s, std::string_view adminCardText) {
    if (model >= 0 && model <= 8) {
        if (s.RackState != 1)
            return {false, TextFieldMessage(s.RackState), {}};
        if (s.ZoneState != 1)
            return {false, TextFieldMessage(s.ZoneState), {}};
        // Codes 0 and 1 both pass, so a missing administrator card does not block the panel,
        // whereas an empty rack or zone does. The passcode tests below follow the same rule.
        if (s.AdminCardState > 1)
            return {false, AdminCardMessage(s.AdminCardState),
                    s.AdminCardState == 3 ? std::string(adminCardText) : std::string()};
        return {true, kMsgReady, {}};
    }
    if (IsModel9to11(model)) {
        if (s.RackState != 1)
            return {false, TextFieldMessage(s.RackState), {}};
        if (s.NameState != 1)
            return {false, TextFieldMessage(s.NameState), {}};
        if (s.AdminCodeState > 1)
            return {false, PasscodeMessage(s.AdminCodeState), {}};
        if (s.UserCodeState > 1)
            return {false, PasscodeMessage(s.UserCodeState), {}};
        return {true, kMsgReady, {}};
    }
    return {false, kMsgFieldRefused, {}};
}

ActionButtonStates ActionButtonsFor(bool valid, bool applyInProgress) {
    if (applyInProgress)
        return {false, false, false, false, false, false};
    // The values go by position in ActionButtonStates. The fifth, importFile, stays on even when a
    // field is refused.
    return {valid, valid, valid, valid, true, valid};
}

} // namespace lokmar
