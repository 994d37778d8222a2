// Apply: the panel's contents become one batch of writes, each followed by the read of the
// same item, queued whole or not at all. The reply to the last read (slot 54) ends it.
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/ApplyBatch.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "link/engine/Text.h"
#include "ui/dialogs/DialogArgs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>

namespace lokmar {

namespace {

// Turns the panel into a batch of command bodies and hands them to the queue. DocmdUtilityApply
// leads: it builds a batch to find refusals, asks the question, builds the batch again from
// current data, locks the panel and then queues the bodies one by one. BuildApplyBatchNow reads
// the panel without changing it, which is why it can run twice. A refusal ends the run before
// anything is queued, and HoldApplyRefusal shows it together with the box at fault. The counters
// in words.progress are reset before the first body is queued.
enum ApplyMessage {
    kMsgApplyFailed = 12,
    kMsgWriting = 14,
    kMsgCardNotEightDigits = 32,
    kMsgApplyQuestion = 38,
};

// Reads the boxes of both layouts whatever the model is; the choice between them is left to
// BuildApplyBatch, which is given the model.
ApplyPanel ReadApplyPanel(const UtilityConfigPanel& p, const CardBoxes& placed,
                          const std::string& placedAdminCard) {
    ApplyPanel panel;
    panel.doorSensorDisabled = p.chkDS[0]->isChecked();
    panel.normalCardMode = p.chkMC[0]->isChecked();
    panel.dualCard = p.chkMC[1]->isChecked();
    panel.adminCard = Bytes(p.txtUtilityCardNo->text());
    panel.front = p.chkHP[0]->isChecked();
    panel.zone = Bytes(p.txtUtilityConfig[0]->text());
    panel.rack = Bytes(p.txtUtilityConfig[1]->text());
    panel.name = Bytes(p.txtUtilityConfig[2]->text());
    // Of the code boxes, 0 and 2 hold the new codes and 4 and 5 the current ones. Boxes 1 and 3
    // are the confirmations and are not passed on.
    panel.newAdminCode = Bytes(p.txtUtilityK32[0]->text());
    panel.newUserCode = Bytes(p.txtUtilityK32[2]->text());
    panel.currentAdminCode = Bytes(p.txtUtilityK32[4]->text());
    panel.currentUserCode = Bytes(p.txtUtilityK32[5]->text());
    panel.nameK32 = Bytes(p.txtUtilityK32[7]->text());
    panel.rackK32 = Bytes(p.txtUtilityK32[8]->text());
    panel.calendarSync = p.chkUtilityK32->isChecked();
    panel.cards = p.CardTexts();
    panel.placed = placed;
    panel.placedAdminCard = placedAdminCard;
    return panel;
}

// The model number is the row in all three tables. A negative number becomes a huge index in the
// cast, so at() throws for it as for any row past the end.
ApplyModelRow ModelRow(int model) {
    const ModelTable& table = modelTable();
    const auto row = static_cast<std::size_t>(model);
    return {table.ModelParameter1.at(row), table.ModelParameter2.at(row),
            table.ModelParameter3.at(row)};
}

} // namespace

// Maps the offender named by the batch to the widget on screen. Name and rack have one box per
// layout, so the shown model decides which is returned: for a name, txtUtilityK32[7] on models 9
// to 11 and txtUtilityConfig[2] on the others. An unlisted offender gives nullptr, which
// HoldStatus takes when there is no box to point at.
QWidget* FormCommunication::OffendingBox(int box, int index) const {
    const UtilityConfigPanel& p = *frmUtilityUI;
    const bool k32 = IsModel9to11(shell_.words.panel.ModelIndex);
    switch (box) {
    case ApplyOffender::UserCard:
        return p.txtCardNoAssignment.at(static_cast<std::size_t>(index));
    case ApplyOffender::AdminCard:
        return p.txtUtilityCardNo;
    case ApplyOffender::AdminCode:
        return p.txtUtilityK32[0];
    case ApplyOffender::UserCode:
        return p.txtUtilityK32[2];
    case ApplyOffender::Name:
        return k32 ? p.txtUtilityK32[7] : p.txtUtilityConfig[2];
    case ApplyOffender::Zone:
        return p.txtUtilityConfig[0];
    case ApplyOffender::Rack:
        return k32 ? p.txtUtilityK32[8] : p.txtUtilityConfig[1];
    default:
        return nullptr;
    }
}

// The answer comes back through the shared DialogArgs, so it is read right after the dialog.
// Anything other than YES counts as no.
bool FormCommunication::AskYesNo(QWidget* button, int message) {
    ShowYesNo(ButtonCaption(button), PanelMessage(message));
    return DialogArgs().DialogAnswer == QLatin1String("YES");
}

ApplyBatch FormCommunication::BuildApplyBatchNow(int model) const {
    const UtilityConfigPanel& p = *frmUtilityUI;
    // One clock reading stamps field 08, the clock frame and the sync label alike.
    return BuildApplyBatch(ReadApplyPanel(p, PlacedCards, PlacedAdminCard), shell_.words.handle,
                           model, ModelRow(model), settings_.MaxCardAddress,
                           systemClock().localNow());
}

// Returns true when the batch was refused and the message is on the status line; the caller must
// then stop, as its bodies are not to be sent.
bool FormCommunication::HoldApplyRefusal(const ApplyBatch& batch) {
    if (!batch.refusal)
        return false;
    const CardVerdict& refusal = *batch.refusal;
    HoldStatus(
        PanelMessage(refusal.message, {{"[CardNo]", refusal.cardNo},
                                       {"[CardSlotIndex]", std::to_string(refusal.slotNumber)}}),
        OffendingBox(batch.offender.box, batch.offender.index));
    return true;
}

void FormCommunication::DocmdUtilityApply() {
    UtilityConfigPanel& p = *frmUtilityUI;
    LinkWords& words = shell_.words;
    // A ticked administrator card mode with an empty card box is refused first, before a batch is
    // built.
    if (p.txtUtilityCardNo->text().isEmpty() && p.chkMC[1]->isChecked()) {
        HoldStatus(PanelMessage(kMsgCardNotEightDigits), p.txtUtilityCardNo);
        return;
    }
    // Judged before the question: what Apply would refuse afterwards it refuses without asking.
    if (HoldApplyRefusal(BuildApplyBatchNow(ModelOfField01(words.handle.HandleField[1]))))
        return;
    if (!AskYesNo(p.cmdUtilityApply, kMsgApplyQuestion))
        return;
    // The handle can be lost while the question is open, and this label is how that shows here.
    // Apply then ends without a message.
    if (p.labUtilityHandleID->text() == QLatin1String("Disconnected"))
        return;
    // The model is taken again from field 01, since the handle image may have changed during the
    // question. The batch below and the choice of boxes for a refusal both depend on it.
    words.panel.ModelIndex = static_cast<std::int16_t>(ModelOfField01(words.handle.HandleField[1]));
    // Built again from the handle as the reply parser left it while the question was open.
    const ApplyBatch batch = BuildApplyBatchNow(words.panel.ModelIndex);
    if (HoldApplyRefusal(batch))
        return;
    // Card editing is closed before the buttons are locked. In the other order,
    // EnterEditCardSlotMode(false) would enable Apply, Cancel and the rest again in the middle of
    // the writing.
    if (Timer3->isActive()) {
        SetAutoAddCard(true);
        EnterEditCardSlotMode(false);
    }
    for (QWidget* button : {p.cmdUtilityFirmwareUpgrade, p.cmdUtilityApply, p.cmdUtilityCancel,
                            p.cmdEditMode, p.cmdLoadConf, p.cmdSaveConf, p.cmdClear})
        button->setEnabled(false);
    p.Frame3[0]->setEnabled(false);
    p.Frame3[1]->setEnabled(false);
    LoadProgressWords& progress = words.progress;
    // Set before the first body is queued, so the counts start from zero for this batch and take
    // in nothing from an earlier one.
    progress.ApplyInProgress = 1;
    progress.ApplyCmdCount = 0;
    progress.ApplyReplyCount = 0;
    ReleaseStatus();
    p.ShowStatus(PanelMessage(kMsgWriting, {{"[LM71LMRF(0)]", words.handle.HandleField[0]}}),
                 false);
    try {
        for (const std::string& body : batch.bodies) {
            // A body the queue refuses is turned into an exception, so it shares the cleanup below
            // with errors thrown by the queue. The count rises only after a body is accepted: if
            // the third is refused, ApplyCmdCount stands at 2.
            if (!queue_.SendHandleCommand(std::string_view(body)))
                throw std::runtime_error("the queue refused " + body);
            ++progress.ApplyCmdCount;
        }
    } catch (const std::exception& error) {
        // Unlocks the buttons locked above, as no final reply can be counted on to do it. Frame3
        // stays disabled, which is its state outside card edit mode.
        for (QWidget* button : {p.cmdUtilityFirmwareUpgrade, p.cmdUtilityApply, p.cmdUtilityCancel,
                                p.cmdEditMode, p.cmdClear, p.cmdLoadConf, p.cmdSaveConf})
            button->setEnabled(true);
        progress.ApplyInProgress = 0;
        HoldStatus(
            PanelMessage(kMsgApplyFailed,
                         {{"[LM71LMRF(0)]", linktext::trimBlanks(words.handle.HandleField[0])}}),
            nullptr);
        TrapError("FormCommunication", "cmdUtilityApplyError", error.what());
        return;
    }
    // Reached only when every body was queued, so the tag of a clock frame is not stored for a
    // batch that failed.
    if (batch.setsClock) {
        p.labUtilityK32[5]->setProperty("Tag", Latin1(batch.clockTag));
        words.panel.verifyResult = 0; // "Sync. failed" can show only for this clock frame
    }
}

} // namespace lokmar
