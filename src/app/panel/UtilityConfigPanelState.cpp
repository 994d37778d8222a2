/*
 * Sets what the panel shows and which controls can be used: status line, indicators, slot warning,
 * card box colours, frame layout per model group, and the enabled and cleared states. Red text
 * doubles as state: SetTextRed writes it into the palette and TextIsRed reads it back, so no
 * separate flag has to be kept in step. EnableInputs switches the controls for a handle and
 * derives the administrator card options from its field 01, while ClearData brings the panel to
 * its disconnected look.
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
#include <QStringList>

namespace lokmar {

void UtilityConfigPanel::ShowStatus(const QString& text, bool red) {
    SetTextRed(labUtility[5], red);
    labUtility[5]->setText(text);
}

// The answer comes from the label's colour, so it holds only as long as the status is coloured
// through ShowStatus or SetTextRed.
bool UtilityConfigPanel::StatusIsRed() const {
    return TextIsRed(labUtility[5]);
}

bool UtilityConfigPanel::TextIsRed(const QWidget* box) {
    // Only the exact pure red that SetTextRed writes counts; another shade reads as not red.
    return box->palette().color(QPalette::Text) == QColor(255, 0, 0);
}

void UtilityConfigPanel::SetTextRed(QWidget* box, bool red) {
    // Leaves the palette alone when nothing changes. A box in some third colour counts as not red,
    // so asking for not red keeps that colour.
    if (TextIsRed(box) == red)
        return;
    QPalette palette = box->palette();
    const QColor shown = red ? QColor(255, 0, 0) : QColor(0, 0, 0);
    // Labels draw with WindowText and line edits with Text. Both roles are set so that one
    // function serves both kinds, and TextIsRed relies on Text even for a label.
    palette.setColor(QPalette::WindowText, shown);
    palette.setColor(QPalette::Text, shown);
    box->setPalette(palette);
}

void UtilityConfigPanel::TickPair(std::array<QCheckBox*, 2>& pair, int ticked) {
    pair[static_cast<std::size_t>(ticked)]->setChecked(true);
    // ticked must be 0 or 1. Setting both boxes explicitly fixes the end state, whatever the click
    // handling of the first call did to its partner.
    pair[static_cast<std::size_t>(1 - ticked)]->setChecked(false);
}

void UtilityConfigPanel::SetIndicator(int index, Indicator shown, const QString& toolTip) {
    QLabel* image = imgShowText.at(static_cast<std::size_t>(index));
    image->setToolTip(toolTip);
    if (shown == Indicator::Hidden) {
        image->setPixmap(imgShowTextTemplate[2]->pixmap());
        image->hide();
        return;
    }
    // The entries follow the order of the Indicator enumerators, so a new enumerator needs its
    // entry at the same position. Hidden has already returned above.
    static constexpr std::size_t kTemplate[] = {2, 2, 3, 4}; // by Indicator
    image->setPixmap(imgShowTextTemplate[kTemplate[static_cast<int>(shown)]]->pixmap());
    image->show();
}

void UtilityConfigPanel::ShowCardSlotWarning(const std::vector<int>& slotNumbers,
                                             const QString& details) {
    const bool shown = !slotNumbers.empty();
    QStringList numbers;
    for (int number : slotNumbers)
        numbers << QString::number(number);
    // Slots 3 and 7 give "Check slots 3, 7". The caption is shortened to the label's present
    // width, and the details remain readable in the tooltip.
    const QString caption =
        (slotNumbers.size() == 1 ? tr("Check slot ") : tr("Check slots ")) + numbers.join(", ");
    const QString text = shown ? labCardSlotWarning->fontMetrics().elidedText(
                                     caption, Qt::ElideRight, labCardSlotWarning->width())
                               : QString();
    // An unchanged text is not set again, which spares the label a needless update.
    if (labCardSlotWarning->text() != text)
        labCardSlotWarning->setText(text);
    for (QLabel* part : {imgCardSlotWarning, labCardSlotWarning}) {
        part->setToolTip(details);
        part->setVisible(shown);
    }
}

CardBoxes UtilityConfigPanel::CardTexts() const {
    CardBoxes texts;
    // Box i goes to element i, so the index is also the card slot number on the handle.
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = Bytes(txtCardNoAssignment[i]->text());
    return texts;
}

void UtilityConfigPanel::SetCardBoxColours(int index, const QColor& text,
                                           const QColor& background) {
    QLineEdit* box = txtCardNoAssignment.at(static_cast<std::size_t>(index));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, background);
    box->setPalette(palette);
}

void UtilityConfigPanel::ShowModelLayout(bool models9to11) {
    for (int i = 0; i < 3; ++i)
        frmUtilityK32[i]->setVisible(models9to11);
    // The general frames and the three K32 frames exclude each other: exactly one group is shown.
    // K32 frame 3 stays hidden for both.
    frmUtilityUIv2->setVisible(!models9to11);
    frmDoorSensor->setVisible(!models9to11);
    frmUtilituMasterMode->setVisible(!models9to11);
    frmUtilityK32[3]->hide();
}

void UtilityConfigPanel::ApplyNoDoorSensorLayout(int locationHeight, int cardModeUp,
                                                 int buttonsUp) {
    // The height is absolute, but the two moves start from the current positions, so every further
    // call would shift the frames up again.
    frmUtilityUIv2->resize(frmUtilityUIv2->width(), locationHeight);
    frmUtilituMasterMode->move(frmUtilituMasterMode->x(), frmUtilituMasterMode->y() - cardModeUp);
    Frame4->move(Frame4->x(), Frame4->y() - buttonsUp);
}

void UtilityConfigPanel::EnableInputs(bool bEnable) {
    for (auto* label : labHwInform)
        label->setEnabled(bEnable);
    for (int i : {2, 0, 1})
        txtUtilityConfig[i]->setEnabled(bEnable);
    for (auto* box : {chkHP[0], chkHP[1], chkDS[0], chkDS[1]})
        box->setEnabled(bEnable);
    for (int i : {0, 1, 2, 3, 7, 8, 4, 5})
        txtUtilityK32[i]->setEnabled(bEnable);
    chkUtilityK32->setEnabled(bEnable);

    // The administrator card controls need both: inputs enabled and a handle whose field 01 offers
    // the option.
    const bool adminCard = bEnable && HasAdminCardOption(words_.handle.HandleField[1]);
    txtUtilityCardNo->setEnabled(adminCard);
    chkMC[0]->setEnabled(adminCard);
    chkMC[1]->setEnabled(adminCard);

    for (auto* box : txtCardNoAssignment)
        box->setEnabled(bEnable);
    for (auto* button : {cmdEditMode, cmdClear, cmdSaveConf, cmdLoadConf, cmdUtilityApply,
                         cmdUtilityCancel, cmdUtilityFirmwareUpgrade, cmdStartAutoAdd})
        button->setEnabled(bEnable);
    // Stop is off whichever way the inputs are switched.
    cmdStopAutoAdd->setEnabled(false);
    cmdCompleteEditCardSlot->setEnabled(false); // only card edit mode offers Complete
    // The card boxes are edited only in card edit mode, which enables the frames itself.
    Frame3[0]->setEnabled(false);
    Frame3[1]->setEnabled(false);
    UpdateAdminCardBoxVisibility();
}

void UtilityConfigPanel::UpdateAdminCardBoxVisibility() {
    // Only box 0 clear with box 1 ticked shows the card box; a pair that is wholly clear or wholly
    // ticked hides it.
    const bool shown = !chkMC[0]->isChecked() && chkMC[1]->isChecked();
    txtUtilityCardNo->setVisible(shown);
    labUtility[3]->setVisible(shown);
    labUtility[2]->setVisible(shown);
}

void UtilityConfigPanel::ClearData() {
    // Pictures 0 and 1 are the eyes of the code boxes and stay visible; the indicators start at 2.
    for (int i = 2; i <= 10; ++i)
        imgShowText[i]->hide();
    ShowCardSlotWarning({}, {});
    for (auto* box : txtUtilityK32)
        box->clear();
    labUtilityHandleID->setText(QStringLiteral("Disconnected"));
    for (auto* label : labHwInform)
        label->setText(QStringLiteral("-"));
    for (int i : {2, 0, 1})
        txtUtilityConfig[i]->clear();
    // Box by box: each clearing runs the pair's click handling, as a user's click would.
    for (auto* box : {chkHP[0], chkHP[1], chkDS[0], chkDS[1], chkMC[0], chkMC[1]}) {
        box->setCheckState(Qt::Unchecked);
        box->setEnabled(false);
    }
    // Cleared after the pairs, because ShowAdminCardBox fills this box again whenever the click
    // handling arrives at Dual.
    txtUtilityCardNo->clear();
    for (auto* box : txtCardNoAssignment)
        box->clear();
    for (auto* button : {cmdEditMode, cmdClear, cmdLoadConf, cmdSaveConf, cmdUtilityApply,
                         cmdUtilityCancel, cmdUtilityFirmwareUpgrade, cmdCompleteEditCardSlot})
        button->setEnabled(false);
}

} // namespace lokmar
