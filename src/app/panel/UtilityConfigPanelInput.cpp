/*
 * Reacts to what the user does on the panel: ticking the paired boxes, clicking the two eye
 * pictures, moving the focus, and choosing from the refilled model list. The check box handlers
 * ask a rule function what the click means and then set the partner box themselves, which keeps a
 * pair consistent. Whether a code pair is masked is remembered in its picture's Tag property.
 * eventFilter turns mouse releases on the eyes into imgShowText_Click and selects the text of a
 * box that gains the focus.
 */
#include "app/panel/PanelPictures.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/PanelRules.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "core/ErrorTrap.h"
#include "link/engine/ProgramWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace lokmar {

namespace {

CheckValue ValueOf(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return CheckValue::Ticked;
    case Qt::Unchecked:
        return CheckValue::Cleared;
    default:
        return CheckValue::Grayed;
    }
}

// Grayed has no state of its own here: it ends up unchecked, like Cleared.
void SetValue(QCheckBox* box, CheckValue value) {
    box->setCheckState(value == CheckValue::Ticked ? Qt::Checked : Qt::Unchecked);
}

// Selects the whole text and gives the box the focus; a box that cannot take it (hidden,
// disabled) is logged under tag and left alone.
void SelectAllAndFocus(QLineEdit* box, std::string_view tag) {
    // isVisible is also false while a parent is hidden, so a box on a frame that ShowModelLayout
    // has hidden ends up here too.
    if (!box->isVisible() || !box->isEnabled()) {
        TrapError("FormCommunication", tag,
                  box->objectName().toStdString() + " cannot take the focus");
        return;
    }
    // maxLength may reach past the text; Qt ends the selection at the last character.
    box->setSelection(0, box->maxLength());
    box->setFocus();
}

} // namespace

void UtilityConfigPanel::ExclusivePairClick(std::array<QCheckBox*, 2>& pair, int index) {
    if (index < 0 || index > 1)
        return;
    // An empty result means the partner box keeps its state.
    if (const auto other = OtherBoxOfPair(ValueOf(pair[index])))
        SetValue(pair[1 - index], *other);
}

void UtilityConfigPanel::chkDS_Click(int index) {
    ExclusivePairClick(chkDS, index);
}

void UtilityConfigPanel::chkHP_Click(int index) {
    ExclusivePairClick(chkHP, index);
}

void UtilityConfigPanel::chkMC_Click(int index) {
    if (index < 0 || index > 1)
        return;
    // While a full read fills the panel, the pair is set box by box from the handle's values.
    if (words_.link.UpdateHandleConnectedFlag == kStateFullReadRunning)
        return;
    const CardMode mode = CardModeAfterClick(index, ValueOf(chkMC[index]));
    if (mode == CardMode::Unchanged)
        return;
    ShowAdminCardBox(mode == CardMode::Dual);
    // The other box takes the opposite of this box's meaning.
    const bool otherTicked = (mode == CardMode::Dual) == (index == 0);
    // Box 0 stands for the normal mode and box 1 for the dual one. A click on box 0 that gives
    // Dual ticks box 1 (true == true); a click on box 1 that gives Dual clears box 0 (true ==
    // false).
    SetValue(chkMC[1 - index], otherTicked ? CheckValue::Ticked : CheckValue::Cleared);
}

void UtilityConfigPanel::ShowAdminCardBox(bool dual) {
    labUtility[3]->setVisible(dual);
    labUtility[2]->setVisible(dual);
    txtUtilityCardNo->setVisible(dual);
    txtUtilityCardNo->setEnabled(dual);
    // Each switch to dual refills the box from card slot 50 of the handle image, replacing text
    // typed before. Leaving dual empties it, so Apply then reads no administrator card.
    if (dual)
        txtUtilityCardNo->setText(
            QString::fromStdString(AdminCardBoxText(words_.handle.CardSlot[50])));
    else
        txtUtilityCardNo->clear();
}

void UtilityConfigPanel::imgShowText_Click(int index) {
    if (index < 0 || index > 1)
        return;
    // The click asks for the opposite of the current state: Tag "0" (masked) reveals the codes,
    // and every other value, an unset Tag included, masks them.
    const bool masked = imgShowText[index]->property("Tag").toString() != QLatin1String("0");
    SetCodePairMasked(index, masked);
}

void UtilityConfigPanel::SetCodePairMasked(int eye, bool masked) {
    imgShowText[eye]->setPixmap(imgShowTextTemplate[masked ? 0 : 1]->pixmap());
    imgShowText[eye]->setProperty("Tag", masked ? QStringLiteral("0") : QStringLiteral("1"));
    const auto mode = masked ? QLineEdit::Password : QLineEdit::Normal;
    // Each eye covers two neighbouring boxes: eye 0 has boxes 0 and 1, eye 1 has boxes 2 and 3.
    txtUtilityK32[eye * 2]->setEchoMode(mode);
    txtUtilityK32[eye * 2 + 1]->setEchoMode(mode);
}

void UtilityConfigPanel::DoFieldSlotSetFocus(int index) {
    if (index >= 0 && index <= 2)
        SelectAllAndFocus(txtUtilityConfig[index], "DoFieldSlotSetFocusError");
}

void UtilityConfigPanel::DoK32FieldSlotSetFocus(int index) {
    if (index >= 0 && index <= 8)
        SelectAllAndFocus(txtUtilityK32[index], "DoK32FieldSlotSetFocusError");
}

void UtilityConfigPanel::LoadModelList(const std::vector<std::string>& entries) {
    {
        // Signals stay blocked while the list is rebuilt, because a combo box selects the first
        // entry added to an empty list by itself. Going back to -1 makes the selection below a
        // real change, so listeners hear of it once, with the whole list in place. An empty list
        // stays at -1 without a signal.
        const QSignalBlocker quiet(cmbModelList);
        cmbModelList->clear();
        for (const auto& entry : entries)
            cmbModelList->addItem(QString::fromStdString(entry));
        cmbModelList->setCurrentIndex(-1);
    }
    if (!entries.empty())
        cmbModelList->setCurrentIndex(0);
}

bool UtilityConfigPanel::eventFilter(QObject* watched, QEvent* event) {
    // The focus event is not consumed: it goes on to the base class and then to the box.
    if (event->type() == QEvent::FocusIn) {
        // txtUtilityConfig_GotFocus and txtUtilityK32_GotFocus: the whole text is selected.
        for (int i = 0; i < 3; ++i) {
            if (watched == txtUtilityConfig[i])
                txtUtilityConfig[i]->setSelection(0, txtUtilityConfig[i]->maxLength());
        }
        for (int i = 0; i < 9; ++i) {
            if (watched == txtUtilityK32[i])
                txtUtilityK32[i]->setSelection(0, txtUtilityK32[i]->maxLength());
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int eye = 0; eye < 2; ++eye) {
            if (watched == imgShowText[eye]) {
                imgShowText_Click(eye);
                // Returning true consumes the release, so the picture label does not handle it as
                // well.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lokmar
