// Card-slot editing: the layout of the 50 user card boxes, card edit mode, Delete, the focus
// and highlight of a box, and the checks of a typed card number when its box is left.
#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ShellState.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace lokmar {

namespace {

// Judges a card when its box is left and moves focus, colours and edit mode around the card boxes.
// OnFocusChanged picks the Validate method for the box just left and, on a refusal, sends the
// focus back there. The outcome is kept in CardInputError, which the button handlers set up by
// WirePanelEditing read: while it is set, Apply, card edit, Delete and Export do nothing, and
// Cancel discards instead. PanelCards gathers box texts, held cards and placed cards, so judging
// one box and judging the whole panel use the same data. WirePanelEditing has to run once, after
// the panel and both timers exist.
enum CardEditMessage {
    kMsgClearQuestion = 23,
    kMsgTypeOrPresent = 24,
    kMsgDuplicate = 27,
};

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kHighlightText(0, 0, 255);
const QColor kHighlightBackground(255, 255, 128);

// Finds the box by comparing pointers and gives its zero-based slot, or -1 for a widget that is
// not in the array. OnFocusChanged relies on the -1 to tell card boxes from other controls.
int CardBoxIndex(const UtilityConfigPanel& p, const QWidget* widget) {
    for (std::size_t i = 0; i < p.txtCardNoAssignment.size(); ++i) {
        if (p.txtCardNoAssignment[i] == widget)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Compares three texts for one slot: what its box shows, what the handle image holds and what was
// placed there, for example by an Import. The index is checked by at(), so a negative or too large
// one throws before a box is touched.
CardOrigin FormCommunication::CardBoxOrigin(int index) const {
    const UtilityConfigPanel& p = *frmUtilityUI;
    const auto slot = static_cast<std::size_t>(index);
    const std::string& held = shell_.words.handle.CardSlot.at(slot);
    // The administrator card has its own box and its own placed text, though its held card sits in
    // the same CardSlot array as the user cards.
    if (index == kAdminCardSlot)
        return OriginOfCardText(Bytes(p.txtUtilityCardNo->text()), held, PlacedAdminCard);
    return OriginOfCardText(Bytes(p.txtCardNoAssignment.at(slot)->text()), held,
                            PlacedCards.at(slot));
}

// Takes a copy of the panel and the handle image as they are now. Call it again after a box or the
// image changes, since a kept result does not follow them.
PanelCardTexts FormCommunication::PanelCards() const {
    const UtilityConfigPanel& p = *frmUtilityUI;
    const HandleBuffer& handle = shell_.words.handle;
    PanelCardTexts cards;
    cards.boxes = p.CardTexts();
    // CardSlot also has entries beyond the user cards, so the copy is limited to kUserCardSlots,
    // and the administrator entry is taken separately below.
    std::copy_n(handle.CardSlot.begin(), kUserCardSlots, cards.held.begin());
    cards.placed = PlacedCards;
    cards.adminCard = Bytes(p.txtUtilityCardNo->text());
    cards.heldAdminCard = handle.CardSlot[kAdminCardSlot];
    cards.placedAdminCard = PlacedAdminCard;
    return cards;
}

CardJudgement FormCommunication::JudgePanelCards() const {
    const int last = settings_.MaxCardAddress;
    // The administrator card counts here only outside models 9 to 11, whose layout hides its box,
    // and only when MaxCardAddress reaches its slot.
    return JudgeCards(PanelCards(), last,
                      !IsModel9to11(shell_.words.panel.ModelIndex) && last >= kAdminCardSlot);
}

void FormCommunication::LayoutCardSlots() {
    frmUtilityUI->LayoutCardSlots(Twips(settings_.fieldHeigh, true),
                                  Twips(settings_.fieldGap, true));
}

// Switches both ways: true opens card editing, false closes it. Timer4 rests while the mode is on
// and starts again when it ends, so each entry needs a matching call with false.
void FormCommunication::EnterEditCardSlotMode(bool bEdit) {
    RunTrapped("FormCommunication", "EnterEditCardSlotMode", [this, bEdit] {
        UtilityConfigPanel& p = *frmUtilityUI;
        if (bEdit)
            Timer4->stop();
        else
            Timer4->start();
        SetCardEditControls(bEdit);
        // Red is cleared in both directions, but the prompt is written on entry alone; on leaving,
        // the text already on the status line stays.
        UtilityConfigPanel::SetTextRed(p.labUtility[5], false);
        if (bEdit)
            p.labUtility[5]->setText(PanelMessage(kMsgTypeOrPresent));
    });
}

// The frames and buttons listed with !bEdit are locked while cards are edited, and Frame3 is the
// reverse. The enabled state of Frame3[0] also serves as the sign of edit mode in
// DocmdUtilityDiscardChange, so keep it in step with the mode.
void FormCommunication::SetCardEditControls(bool bEdit) {
    UtilityConfigPanel& p = *frmUtilityUI;
    for (QGroupBox* frame :
         {p.frmUtilityUIv2, p.frmDoorSensor, p.frmUtilituMasterMode, p.frmUtilityK32[3],
          p.frmUtilityK32[2], p.frmUtilityK32[0], p.frmUtilityK32[1]})
        frame->setEnabled(!bEdit);
    p.Frame3[0]->setEnabled(bEdit);
    p.Frame3[1]->setEnabled(bEdit);
    for (QWidget* button :
         {p.cmdSaveConf, p.cmdLoadConf, p.cmdEditMode, p.cmdUtilityFirmwareUpgrade})
        button->setEnabled(!bEdit);
    // These three are enabled in both directions. A caller that wants them disabled, as
    // DocmdUtilityApply does, must do so after leaving edit mode.
    for (QWidget* button : {p.cmdUtilityCancel, p.cmdUtilityApply, p.cmdClear})
        button->setEnabled(true);
    p.cmdCompleteEditCardSlot->setEnabled(bEdit);
    for (int i = 0; i < kUserCardSlots; ++i) {
        QLineEdit* box = p.txtCardNoAssignment[static_cast<std::size_t>(i)];
        QFont font = box->font();
        font.setBold(bEdit);
        box->setFont(font);
        // Black on white removes a highlight or the red of a refused card, so each change of mode
        // starts with plain boxes.
        p.SetCardBoxColours(i, kBlack, kWhite);
    }
}

void FormCommunication::StartCardEdit() {
    EnterEditCardSlotMode(true);
    SetAutoAddCard(false);
}

void FormCommunication::ConfirmClearCardSlots() {
    if (AskYesNo(frmUtilityUI->cmdClear, kMsgClearQuestion))
        ClearCardSlots();
}

// Empties the boxes and nothing else: no command is queued, and PlacedCards keeps its entries. The
// handle's cards change only through a later Apply.
void FormCommunication::ClearCardSlots() {
    for (QLineEdit* box : frmUtilityUI->txtCardNoAssignment)
        box->setText(QString());
}

// Selects the whole text, since the length given is the most the box can hold, so the next typed
// digit replaces the old number.
void FormCommunication::DoUserCardSlotSetFocus(int index) {
    RunTrapped("FormCommunication", "DoUserCardSlotSetFocus", [this, index] {
        QLineEdit* box = frmUtilityUI->txtCardNoAssignment.at(static_cast<std::size_t>(index));
        box->setSelection(0, box->maxLength());
        box->setFocus();
    });
}

void FormCommunication::DoCardSlotSetFocus(int index) {
    RunTrapped("FormCommunication", "DoCardSlotSetFocus", [this, index] {
        UtilityConfigPanel& p = *frmUtilityUI;
        p.SetCardBoxColours(index, kHighlightText, kHighlightBackground);
        if (HighlightedCardSlot >= 0) {
            QLineEdit* previous =
                p.txtCardNoAssignment.at(static_cast<std::size_t>(HighlightedCardSlot));
            // The earlier box gets black text but keeps its present background, which is read back
            // from its palette.
            p.SetCardBoxColours(HighlightedCardSlot, kBlack,
                                previous->palette().color(QPalette::Base));
        }
    });
}

void FormCommunication::ShowDuplicateCardWarning(const std::string& cardNo, int index) {
    UtilityConfigPanel& p = *frmUtilityUI;
    // Searches for the same number in another slot, passing index so that the box being judged is
    // not taken as its own duplicate.
    const int other = FindCardNoSlot(p.CardTexts(), cardNo, index);
    const std::string boxText =
        Bytes(p.txtCardNoAssignment.at(static_cast<std::size_t>(index))->text());
    // Slots count from 0 in the code and from 1 on screen: a match at index 3 is reported as slot
    // 4. The message quotes the box's text, not the cardNo used for the search.
    p.ShowStatus(PanelMessage(kMsgDuplicate, {{"[CardSlotIndex]", std::to_string(other + 1)},
                                              {"[CardNo]", boxText}}),
                 true);
    UtilityConfigPanel::SetTextRed(p.txtCardNoAssignment.at(static_cast<std::size_t>(index)), true);
}

// Returns true when the focus must stay in the box. A refusal sets CardInputError and an accepted
// card clears it; without a connected handle nothing is judged and the flag keeps its value.
bool FormCommunication::txtCardNoAssignment_Validate(int index) {
    if (shell_.words.link.HandleConnectionFlag != 1)
        return false;
    UtilityConfigPanel& p = *frmUtilityUI;
    QLineEdit* box = p.txtCardNoAssignment.at(static_cast<std::size_t>(index));
    // Judged as Apply judges it: a card it would write by the rule of its origin, a card the
    // handle holds not at all.
    const CardVerdict verdict = JudgeCardBox(PanelCards(), index);
    if (verdict.accepted) {
        p.ShowStatus(PanelMessage(verdict.message), false);
        UtilityConfigPanel::SetTextRed(box, false);
        CardInputError = false;
        return false;
    }
    // A duplicate goes its own way because its message also names the other slot, which has to be
    // looked up first.
    if (verdict.message == kMsgDuplicate) {
        ShowDuplicateCardWarning(verdict.cardNo, index);
    } else {
        p.ShowStatus(PanelMessage(verdict.message, {{"[CardNo]", verdict.cardNo}}), true);
        UtilityConfigPanel::SetTextRed(box, true);
    }
    CardInputError = true;
    return true;
}

// Works like the check of a user card box, but runs only while chkMC[1] is ticked, as the
// administrator card is not in use otherwise.
bool FormCommunication::txtUtilityCardNo_Validate() {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!p.chkMC[1]->isChecked() || shell_.words.link.HandleConnectionFlag != 1)
        return false;
    const std::string text = Bytes(p.txtUtilityCardNo->text());
    const CardVerdict verdict = JudgeAdminCardBox(PanelCards());
    if (verdict.accepted) {
        // An empty box leaves the status line's colour as it is.
        if (!text.empty())
            UtilityConfigPanel::SetTextRed(p.labUtility[5], false);
        // Written straight to the label because ShowStatus would also set the colour.
        p.labUtility[5]->setText(PanelMessage(verdict.message));
        UtilityConfigPanel::SetTextRed(p.txtUtilityCardNo, false);
        CardInputError = false;
        return false;
    }
    p.ShowStatus(PanelMessage(verdict.message, {{"[CardNo]", verdict.cardNo}}), true);
    UtilityConfigPanel::SetTextRed(p.txtUtilityCardNo, true);
    CardInputError = true;
    return true;
}

void FormCommunication::OnFocusChanged(QWidget* old, QWidget* now) {
    // Validation runs only when the focus goes to another control of this window: a dialog
    // taking the focus, or the window losing it, checks nothing.
    if (old == nullptr || now == nullptr || old->window() != this || now->window() != this)
        return;
    // This is the focus coming back after a refusal. Without this exit, the box the user had moved
    // to would count as left and be judged too, and two bad boxes could pull the focus back and
    // forth.
    if (now == refocusing_) {
        refocusing_ = nullptr;
        return;
    }
    UtilityConfigPanel& p = *frmUtilityUI;
    bool keepFocus = false;
    if (const int index = CardBoxIndex(p, old); index >= 0)
        keepFocus = txtCardNoAssignment_Validate(index);
    else if (old == p.txtUtilityCardNo)
        keepFocus = txtUtilityCardNo_Validate();
    // Selecting waits for the event loop, so it happens after Qt has finished the focus change and
    // any mouse press that caused it.
    if (const int index = CardBoxIndex(p, now); index >= 0 && !keepFocus)
        QTimer::singleShot(0, this, [this, index] { DoUserCardSlotSetFocus(index); });
    if (keepFocus) {
        // Remembered before the timer fires, so the focus change it causes is recognised above. If
        // box 2 is refused on the way to box 5, the focus returns to 2 and box 5 is not judged.
        refocusing_ = old;
        QTimer::singleShot(0, old, [old] { old->setFocus(Qt::OtherFocusReason); });
    }
}

// Each connect adds a connection, so a second run would make one click act twice.
void FormCommunication::WirePanelEditing() {
    UtilityConfigPanel& p = *frmUtilityUI;
    // The buttons that an input error blocks ignore their activation meanwhile.
    const auto unlessInputError = [this](void (FormCommunication::*action)()) {
        // CardInputError is read at each click, not when the button is wired, so a button works
        // again as soon as the card is accepted.
        return [this, action] {
            if (!CardInputError)
                (this->*action)();
        };
    };
    OnPictureButtonAction(p.cmdUtilityApply,
                          unlessInputError(&FormCommunication::DocmdUtilityApply));
    OnPictureButtonAction(p.cmdEditMode, unlessInputError(&FormCommunication::StartCardEdit));
    OnPictureButtonAction(p.cmdClear, unlessInputError(&FormCommunication::ConfirmClearCardSlots));
    OnPictureButtonAction(p.cmdSaveConf, unlessInputError(&FormCommunication::DoSaveConf));
    OnPictureButtonAction(p.cmdLoadConf, [this] { DoLoadConf(); });
    // With a refused card in a box, Cancel reloads only the fields whose state calls for it;
    // otherwise it reloads the whole panel.
    OnPictureButtonAction(p.cmdUtilityCancel, [this] {
        if (CardInputError)
            DocmdUtilityDiscardChange();
        else
            DocmdUtilityCancel();
    });
    // Automatic adding is stopped before edit mode is left, the same order that Apply and Cancel
    // use.
    OnPictureButtonAction(p.cmdCompleteEditCardSlot, [this] {
        SetAutoAddCard(true);
        EnterEditCardSlotMode(false);
    });
    // The argument of SetAutoAddCard means stop: false starts automatic adding, true ends it.
    OnPictureButtonAction(p.cmdStartAutoAdd, [this] { SetAutoAddCard(false); });
    OnPictureButtonAction(p.cmdStopAutoAdd, [this] { SetAutoAddCard(true); });
    // A held refusal stands until the technician changes something on the panel.
    for (QLineEdit* box : p.findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textEdited, this, &FormCommunication::ReleaseStatus);
    // Like textEdited, clicked does not fire when code sets the value, so a reload or an Import
    // does not release a held message this way.
    for (QCheckBox* box : p.findChildren<QCheckBox*>())
        connect(box, &QCheckBox::clicked, this, &FormCommunication::ReleaseStatus);
    connect(Timer3, &QTimer::timeout, this, &FormCommunication::Timer3_Timer);
    connect(Timer4, &QTimer::timeout, this, &FormCommunication::Timer4_Timer);
    connect(qApp, &QApplication::focusChanged, this, &FormCommunication::OnFocusChanged);
}

} // namespace lokmar
