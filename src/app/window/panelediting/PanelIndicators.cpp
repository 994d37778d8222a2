// The indicator tick of the configuration panel: each typed field judged twice a second, its
// indicator and colour, the status line, CardInputError and the action buttons.
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/CardSlotVerdicts.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PanelText.h"
#include "app/window/FormCommunication.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>

namespace lokmar {

namespace {

// Codes 0 and 1 of a field state count as valid; the text field states only 1.
Indicator TextFieldIndicator(int state) {
    return state == 1 ? Indicator::Hidden : Indicator::Cross;
}

// One line of a held-card warning: the box, the card as the handle holds it, and what the card
// rule would say of it were it written.
QString HeldCardWarningLine(const HeldCardWarning& warning, const std::string& card) {
    const CardVerdict& would = warning.verdict;
    const QString box = warning.slot == kAdminCardSlot
                            ? QStringLiteral("Administrator card")
                            : QStringLiteral("Card slot %1").arg(warning.slot + 1);
    return box + QStringLiteral(" holds \"%1\" as the handle does: ").arg(Latin1(card)) +
           PanelMessage(would.message, {{"[CardNo]", would.cardNo},
                                        {"[CardSlotIndex]", std::to_string(would.slotNumber)}});
}

const QString kHeldCardsLeft =
    QStringLiteral("Apply leaves these cards as they are; edit or empty a box to change one.");

} // namespace

void FormCommunication::Timer4_Timer() {
    UtilityConfigPanel& p = *frmUtilityUI;
    const int model = shell_.words.panel.ModelIndex;
    if (!IsModel9to11(model)) {
        CheckAndUpdateZoneTextRackTextIcon(0, Bytes(p.txtUtilityConfig[0]->text()));
        CheckAndUpdateZoneTextRackTextIcon(1, Bytes(p.txtUtilityConfig[1]->text()));
        CheckAndUpdateAdminCardIcon();
    } else {
        CheckAndUpdateAdminCodeUserCodeIcon(0, Bytes(p.txtUtilityK32[0]->text()),
                                            Bytes(p.txtUtilityK32[1]->text()));
        CheckAndUpdateAdminCodeUserCodeIcon(2, Bytes(p.txtUtilityK32[2]->text()),
                                            Bytes(p.txtUtilityK32[3]->text()));
        // An empty name is judged as a blank, which no name may hold: refused, not empty.
        const std::string name = Bytes(p.txtUtilityK32[7]->text());
        CheckAndUpdateNameTextRackTextIcon(0, name.empty() ? " " : name);
        CheckAndUpdateNameTextRackTextIcon(1, Bytes(p.txtUtilityK32[8]->text()));
    }
    CheckAndUpdateHeldCardWarnings();
    ShowStatusMessage(model);
    if (statusHeld_ && heldBox_)
        UtilityConfigPanel::SetTextRed(heldBox_, true);
}

void FormCommunication::HoldStatus(const QString& text, QWidget* box) {
    frmUtilityUI->ShowStatus(text, true);
    if (box)
        UtilityConfigPanel::SetTextRed(box, true);
    statusHeld_ = true;
    heldBox_ = box;
}

void FormCommunication::ReleaseStatus() {
    statusHeld_ = false;
    heldBox_ = nullptr;
}

void FormCommunication::CheckAndUpdateZoneTextRackTextIcon(int index, const std::string& text) {
    const int state = TextFieldState(text);
    (index == 0 ? fieldStates.ZoneState : fieldStates.RackState) = state;
    frmUtilityUI->SetIndicator(index == 0 ? 9 : 10, TextFieldIndicator(state));
    UtilityConfigPanel::SetTextRed(frmUtilityUI->txtUtilityConfig[index == 0 ? 0 : 1], state != 1);
}

void FormCommunication::CheckAndUpdateNameTextRackTextIcon(int index, const std::string& text) {
    const int state = TextFieldState(text);
    (index == 0 ? fieldStates.NameState : fieldStates.RackState) = state;
    frmUtilityUI->SetIndicator(index == 0 ? 7 : 8, TextFieldIndicator(state));
    UtilityConfigPanel::SetTextRed(frmUtilityUI->txtUtilityK32[index == 0 ? 7 : 8], state != 1);
}

int FormCommunication::CheckAdminCardNo() {
    const UtilityConfigPanel& p = *frmUtilityUI;
    const std::string text = Bytes(p.txtUtilityCardNo->text());
    AdminCardFacts facts;
    facts.dualCard = p.chkMC[1]->isChecked();
    facts.handleAnswers = shell_.words.link.HandleConnectionFlag == 1;
    facts.text = text;
    facts.origin = CardBoxOrigin(kAdminCardSlot);
    facts.heldAsIs = IsHeldCard(text, shell_.words.handle.CardSlot[kAdminCardSlot]);
    facts.heldByUserSlot = CheckCardNoAssigned(p.CardTexts(), text, 0) >= 0;
    return lokmar::CheckAdminCardNo(facts);
}

void FormCommunication::CheckAndUpdateAdminCardIcon() {
    const int code = frmUtilityUI->chkMC[1]->isChecked() ? CheckAdminCardNo() : 0;
    fieldStates.AdminCardState = code;
    const bool valid = code <= 1;
    UtilityConfigPanel& p = *frmUtilityUI;
    UtilityConfigPanel::SetTextRed(p.txtUtilityCardNo, !valid);
    if (!valid) {
        p.SetIndicator(6, Indicator::Cross);
        return;
    }
    const CardJudgement cards = JudgePanelCards();
    const auto held = std::find_if(cards.warnings.begin(), cards.warnings.end(),
                                   [](const auto& w) { return w.slot == kAdminCardSlot; });
    if (code == 1 && held != cards.warnings.end())
        p.SetIndicator(6, Indicator::Warning,
                       HeldCardWarningLine(*held, Bytes(p.txtUtilityCardNo->text())) + "\n" +
                           kHeldCardsLeft);
    else
        p.SetIndicator(6, Indicator::Hidden);
}

void FormCommunication::CheckAndUpdateHeldCardWarnings() {
    UtilityConfigPanel& p = *frmUtilityUI;
    std::vector<int> slotNumbers;
    QStringList lines;
    for (const HeldCardWarning& warning : JudgePanelCards().warnings) {
        if (warning.slot == kAdminCardSlot)
            continue;
        slotNumbers.push_back(warning.slot + 1);
        const QLineEdit* box = p.txtCardNoAssignment.at(static_cast<std::size_t>(warning.slot));
        lines << HeldCardWarningLine(warning, Bytes(box->text()));
    }
    if (!lines.isEmpty())
        lines << kHeldCardsLeft;
    p.ShowCardSlotWarning(slotNumbers, lines.join(QLatin1Char('\n')));
}

void FormCommunication::CheckAndUpdateAdminCodeUserCodeIcon(int pair, const std::string& newCode,
                                                            const std::string& confirmCode) {
    const bool admin = pair == 0 || pair == 1;
    const int newBox = admin ? 0 : 2;
    UtilityConfigPanel& p = *frmUtilityUI;
    // The current code is what Apply writes for an empty pair: the tick judges it as Apply does.
    const std::string current = Bytes(p.txtUtilityK32[admin ? 4 : 5]->text());
    const int code =
        PasscodePairState(newCode, confirmCode, current, shell_.words.handle.HandleField[9]);
    // The confirmation box is asked for once anything stands in the pair, or the handle wants
    // its codes set.
    QLineEdit* confirmation = p.txtUtilityK32[newBox + 1];
    const bool asked = code != 0;
    confirmation->setEnabled(asked);
    confirmation->setVisible(asked);
    p.labUtilityK32[newBox + 1]->setVisible(asked);
    (admin ? fieldStates.AdminCodeState : fieldStates.UserCodeState) = code;

    const PairDisplay shown = PasscodePairDisplay(code);
    const int indicator = admin ? 2 : 4;
    p.SetIndicator(indicator, shown.newCode);
    p.SetIndicator(indicator + 1, shown.confirmation);
    UtilityConfigPanel::SetTextRed(p.txtUtilityK32[newBox], shown.newCodeRed);
    UtilityConfigPanel::SetTextRed(confirmation, shown.confirmationRed);
}

bool FormCommunication::CheckPasscodePair(int pair) {
    if (pair < 0 || pair > 3)
        return false;
    const int newBox = pair <= 1 ? 0 : 2;
    return lokmar::CheckPasscodePair(Bytes(frmUtilityUI->txtUtilityK32[newBox]->text()),
                                     Bytes(frmUtilityUI->txtUtilityK32[newBox + 1]->text()));
}

void FormCommunication::ShowStatusMessage(int model) {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (IsModel9to11(model)) {
        // Until the handle confirms Apply's clock frame the label keeps its caption.
        QLabel* sync = p.labUtilityK32[5];
        const int result = shell_.words.panel.verifyResult;
        if (result == 1)
            sync->setText(sync->property("Tag").toString());
        else if (result == 2)
            sync->setText(QStringLiteral("Sync. failed"));
    }
    const StatusVerdict verdict =
        PanelStatus(model, fieldStates, Bytes(p.txtUtilityCardNo->text()));
    // While a write sequence runs, the line is its progress: the batch's writes and read-backs
    // until the last read has been answered. The tick takes the line back after that.
    const bool writing = shell_.words.progress.ApplyInProgress == 1;
    if (!statusHeld_ && !writing)
        p.ShowStatus(PanelMessage(verdict.message, {{"[CardNo]", verdict.cardNo}}), !verdict.valid);
    CardInputError = !verdict.valid;

    const ActionButtonStates buttons = ActionButtonsFor(verdict.valid, writing);
    p.cmdUtilityApply->setEnabled(buttons.apply);
    p.cmdEditMode->setEnabled(buttons.cardEdit);
    p.cmdClear->setEnabled(buttons.clear);
    p.cmdSaveConf->setEnabled(buttons.exportFile);
    p.cmdLoadConf->setEnabled(buttons.importFile);
    p.cmdUtilityFirmwareUpgrade->setEnabled(buttons.firmware);
}

} // namespace lokmar
