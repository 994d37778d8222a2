#pragma once

#include "app/panel/rules/CardSlotVerdicts.h"
#include "app/panel/rules/FieldVerdicts.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lokmar {

struct LinkWords;

// The handle configuration panel of the utility identity (frame `frmUtilityUI`): its controls in
// the general and the models 9-11 layouts and the state switches of the whole panel. The main
// window owns the panel and the timers and queue around it.
class UtilityConfigPanel : public QWidget {
    Q_OBJECT
public:
    // Reads the handle image and the connection state from the program's link words.
    UtilityConfigPanel(const LinkWords& words, QWidget* parent);

    // Panel part of EnableUIInputs: every step but the indicator timer.
    void EnableInputs(bool bEnable);
    // Panel part of ClearUtilityData: indicators hidden, boxes emptied, pairs cleared and
    // disabled, action buttons disabled. Timer, field states and queue are the window's.
    void ClearData();
    // Frames of the models 9-11 layout (true) or of the general layout (false).
    void ShowModelLayout(bool models9to11);
    // No door sensor in use: the location frame shrinks to locationHeight, cutting off the
    // door-sensor frame, and the card-mode frame and the action buttons move up (pixels).
    void ApplyNoDoorSensorLayout(int locationHeight, int cardModeUp, int buttonsUp);

    void LoadModelList(const std::vector<std::string>& entries);

    // Boxes and labels of the user card slots in rows of rowHeight, rowGap apart (pixels), and
    // the card frame around them.
    void LayoutCardSlots(int rowHeight, int rowGap);

    // The status line labUtility(5): its text, black or red; the colour is written only when it
    // changes.
    void ShowStatus(const QString& text, bool red);
    bool StatusIsRed() const;
    // A box's text red or black, written only when it changes.
    static void SetTextRed(QWidget* box, bool red);
    static bool TextIsRed(const QWidget* box);
    // Ticks box `ticked` of a pair and clears the other; each change runs the pair's click
    // handling, as a click would.
    static void TickPair(std::array<QCheckBox*, 2>& pair, int ticked);
    // Field indicator imgShowText(index): hidden, tick, cross or warning; the tool tip says
    // what a warning is about.
    void SetIndicator(int index, Indicator shown, const QString& toolTip = {});
    // The warning beside the card area's heading: held cards that the card rule would refuse,
    // by their one-based slot numbers, with one line of details for each; no slots hide it.
    void ShowCardSlotWarning(const std::vector<int>& slotNumbers, const QString& details);
    // The texts of the 50 user card boxes, as bytes.
    CardBoxes CardTexts() const;
    // A card box's text and background colours.
    void SetCardBoxColours(int index, const QColor& text, const QColor& background);

    void chkDS_Click(int index);
    void chkHP_Click(int index);
    void chkMC_Click(int index);
    void imgShowText_Click(int index);
    void DoFieldSlotSetFocus(int index);
    void DoK32FieldSlotSetFocus(int index);

    // Controls, by their array names.
    std::array<QLabel*, 19> labUtility{};
    std::array<QLabel*, 3> labHwInform{};
    QLabel* labUtilityHandleID = nullptr;
    std::array<QLineEdit*, 3> txtUtilityConfig{};
    std::array<QLineEdit*, 9> txtUtilityK32{};
    std::array<QLabel*, 9> labUtilityK32{};
    std::array<QCheckBox*, 2> chkHP{};
    std::array<QCheckBox*, 2> chkDS{};
    std::array<QCheckBox*, 2> chkMC{};
    QCheckBox* chkUtilityK32 = nullptr;
    QLineEdit* txtUtilityCardNo = nullptr;
    std::array<QLineEdit*, 50> txtCardNoAssignment{};
    std::array<QLabel*, 50> labCardNoAssignmentIndex{};
    std::array<QLabel*, 11> imgShowText{};
    std::array<QLabel*, 5> imgShowTextTemplate{}; // eyes, tick, cross, warning
    QLabel* imgCardSlotWarning = nullptr;         // beside the card area's heading
    QLabel* labCardSlotWarning = nullptr;
    std::array<QGroupBox*, 4> frmUtilityK32{};
    std::array<QGroupBox*, 2> Frame3{};
    QGroupBox* frmUtilityMotorMode = nullptr;
    QGroupBox* frmUtilityUIv2 = nullptr;
    QGroupBox* frmDoorSensor = nullptr;
    QGroupBox* frmUtilituMasterMode = nullptr;
    QGroupBox* frmInitialization = nullptr;
    QWidget* Frame4 = nullptr;
    QWidget* Frame2 =
        nullptr; // the auto-assign row under the card boxes: labUtility(4), Start, Stop
    QLabel* Label3 = nullptr;
    QComboBox* cmbModelList = nullptr;
    QWidget* cmdInitialization = nullptr;
    QWidget* cmdUtilityApply = nullptr;
    QWidget* cmdUtilityCancel = nullptr;
    QWidget* cmdLoadConf = nullptr;
    QWidget* cmdSaveConf = nullptr;
    QWidget* cmdEditMode = nullptr;
    QWidget* cmdClear = nullptr;
    QWidget* cmdStartAutoAdd = nullptr;
    QWidget* cmdStopAutoAdd = nullptr;
    QWidget* cmdCompleteEditCardSlot = nullptr;
    QWidget* cmdUtilityFirmwareUpgrade = nullptr;
    QWidget* CmdFactoryResetDefault = nullptr;

signals:
    void cmbModelListClicked(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildInformationFrame();
    void BuildLocationFrames();
    void BuildPasscodeFrames();
    void BuildCardArea();
    void BuildActionButtons();
    void BuildInitializationFrame();
    void BuildPictures();
    void ExclusivePairClick(std::array<QCheckBox*, 2>& pair, int index);
    void ShowAdminCardBox(bool dual);
    void SetCodePairMasked(int eye, bool masked);
    void UpdateAdminCardBoxVisibility();

    const LinkWords& words_;
};

} // namespace lokmar
