/*
 * Clicks the utility panel's controls and calls its methods directly, then checks the widget state
 * that results. The panel works on the fixture's LinkWords object, so a test first sets a handle
 * field, a card slot or the full-read flag there and then acts on the panel. The host window is
 * shown in the focus test alone; elsewhere visibility is read with isHidden(), the widget's own
 * hide state, because isVisible() is false for anything under an unshown window.
 */
#include "QtTestApp.h"
#include "TempProgramFolder.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/PanelRules.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "link/engine/ProgramWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>

namespace lokmar {
namespace {

class PanelTest : public ::testing::Test {
protected:
    // Stands first because members are constructed in declaration order and a QWidget needs the
    // application object to exist.
    test::QtAppFirst app_;
    LinkWords words;
    QWidget host;
    // Declared after its parent, so it is destroyed first and leaves the host's child list; in the
    // other order the host would try to delete this member itself.
    UtilityConfigPanel panel{words, &host};

    // Gives 0, 1 or 2; an exclusive pair in order gives 1. A grayed box would count as ticked
    // here, since isChecked() is true for it.
    int Ticked(const std::array<QCheckBox*, 2>& pair) {
        return int(pair[0]->isChecked()) + int(pair[1]->isChecked());
    }
};

// Controls are found by object name, where an array element carries its index in parentheses.
// Renaming one breaks every caller that reaches it by text.
TEST_F(PanelTest, ControlsCarryTheirArrayNames) {
    for (const char* name :
         {"txtCardNoAssignment(0)", "txtCardNoAssignment(49)", "chkMC(1)", "txtUtilityK32(8)",
          "imgShowText(10)", "labUtility(18)", "frmUtilityK32(3)", "Frame3(1)", "labHwInform(2)",
          "cmdStopAutoAdd", "labUtilityHandleID", "cmbModelList", "imgShowTextTemplate(3)"}) {
        EXPECT_NE(panel.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }
}

TEST_F(PanelTest, ExclusivePairsAlwaysHoldExactlyOneTickedBox) {
    // Both pairs start with no box ticked, so three clicks on box 0 leave box 0, then box 1, then
    // box 0 ticked.
    for (auto* pair : {&panel.chkHP, &panel.chkDS}) {
        (*pair)[0]->click();
        EXPECT_TRUE((*pair)[0]->isChecked());
        EXPECT_EQ(Ticked(*pair), 1);
        // Clicking the ticked box clears it and ticks the other one.
        (*pair)[0]->click();
        EXPECT_TRUE((*pair)[1]->isChecked());
        EXPECT_EQ(Ticked(*pair), 1);
        (*pair)[0]->click();
        EXPECT_TRUE((*pair)[0]->isChecked());
        EXPECT_EQ(Ticked(*pair), 1);
    }
}

TEST_F(PanelTest, GrayedBoxLeavesThePairAlone) {
    // Both states of the other box: a grayed box read as cleared would tick a cleared other
    // box, one read as ticked would clear a ticked one.
    for (const Qt::CheckState other : {Qt::Unchecked, Qt::Checked}) {
        SCOPED_TRACE(other);
        for (auto* box : panel.chkHP) {
            // Signals are blocked during the set-up, otherwise the pair's own handling would
            // change the other box before the tested step.
            const QSignalBlocker quiet(box);
            box->setTristate(true);
            box->setCheckState(Qt::Unchecked);
        }
        {
            const QSignalBlocker quiet(panel.chkHP[1]);
            panel.chkHP[1]->setCheckState(other);
        }
        // The one change made with signals on, so the pair's handling runs for the grayed state.
        panel.chkHP[0]->setCheckState(Qt::PartiallyChecked);
        EXPECT_EQ(panel.chkHP[1]->checkState(), other);
        EXPECT_EQ(panel.chkHP[0]->checkState(), Qt::PartiallyChecked);
    }
}

TEST_F(PanelTest, DualCardTakesTheAdministratorSlotOnlyWhenItHoldsACard) {
    // A slot counts as holding a card when it has eight characters other than FFFFFFFF. The
    // seven-character 1234567 therefore leaves the box empty, while 12345678 is shown.
    const std::pair<std::string, QString> cases[] = {
        {"FFFFFFFF", ""}, {"", ""}, {"1234567", ""}, {"12345678", "12345678"}};
    for (const auto& [slot50, shown] : cases) {
        words.handle.CardSlot[50] = slot50;
        panel.chkMC[0]->setChecked(true); // normal first
        panel.chkMC[1]->click();
        EXPECT_FALSE(panel.chkMC[0]->isChecked());
        EXPECT_FALSE(panel.txtUtilityCardNo->isHidden());
        EXPECT_TRUE(panel.txtUtilityCardNo->isEnabled());
        EXPECT_FALSE(panel.labUtility[3]->isHidden());
        EXPECT_EQ(panel.txtUtilityCardNo->text(), shown) << slot50;
        // Back to normal: box hidden, disabled, empty.
        panel.chkMC[1]->click();
        EXPECT_TRUE(panel.chkMC[0]->isChecked());
        EXPECT_TRUE(panel.txtUtilityCardNo->isHidden());
        EXPECT_FALSE(panel.txtUtilityCardNo->isEnabled());
        EXPECT_TRUE(panel.txtUtilityCardNo->text().isEmpty());
    }
}

TEST_F(PanelTest, CardModeClickDuringAFullReadChangesOnlyTheClickedBox) {
    panel.chkMC[0]->setChecked(true);
    // Set after box 0 is ticked. While the flag is 1 the pair's handling is off, so the click
    // ticks box 1 without clearing box 0 and both end up ticked.
    words.link.UpdateHandleConnectedFlag = 1;
    panel.chkMC[1]->click();
    EXPECT_TRUE(panel.chkMC[0]->isChecked());
    EXPECT_TRUE(panel.chkMC[1]->isChecked());
}

TEST_F(PanelTest, EnableKeepsAdminCardLockedWithoutTheOption) {
    // The card option comes from handle field 1: 00 and the too short 0 leave it off, 11 switches
    // it on, and surrounding blanks do not matter. The tests below use 01 to switch it on as well.
    for (const auto& [field1, option] :
         std::vector<std::pair<std::string, bool>>{{"00;", false}, {" 11; ", true}, {"0", false}}) {
        words.handle.HandleField[1] = field1;
        panel.EnableInputs(true);
        EXPECT_EQ(panel.txtUtilityCardNo->isEnabled(), option) << field1;
        EXPECT_EQ(panel.chkMC[0]->isEnabled(), option);
        EXPECT_EQ(panel.chkMC[1]->isEnabled(), option);
        // The rest of the panel unlocks whatever the card option says.
        EXPECT_TRUE(panel.chkHP[0]->isEnabled());
        EXPECT_TRUE(panel.txtUtilityK32[5]->isEnabled());
        EXPECT_TRUE(panel.cmdUtilityApply->isEnabled());
    }
}

TEST_F(PanelTest, EnableAlwaysLeavesStopAndCardFramesDisabled) {
    for (bool enable : {true, false}) {
        panel.EnableInputs(enable);
        EXPECT_FALSE(panel.cmdStopAutoAdd->isEnabled());
        EXPECT_FALSE(panel.Frame3[0]->isEnabled());
        EXPECT_FALSE(panel.Frame3[1]->isEnabled());
        // isEnabled() would be false in both rounds because the frame around the box is disabled;
        // isEnabledTo() leaves the frame out and shows the box's own state.
        EXPECT_EQ(panel.txtCardNoAssignment[49]->isEnabledTo(panel.Frame3[0]), enable);
        EXPECT_EQ(panel.cmdStartAutoAdd->isEnabled(), enable);
        EXPECT_EQ(panel.txtUtilityConfig[0]->isEnabled(), enable);
    }
}

TEST_F(PanelTest, EnableHidesAdminCardBoxUnlessDualIsTicked) {
    words.handle.HandleField[1] = "01;";
    // Shown by hand first, so that the hidden state below must come from EnableInputs. Neither
    // card mode box is ticked at this point.
    panel.txtUtilityCardNo->show();
    panel.EnableInputs(true);
    EXPECT_TRUE(panel.txtUtilityCardNo->isHidden());
    EXPECT_TRUE(panel.labUtility[2]->isHidden());
}

TEST_F(PanelTest, ClearingAShownHandleReturnsToTheDefaultsLocked) {
    words.handle.HandleField[1] = "01;";
    words.handle.CardSlot[50] = "00001234";
    // Field 1 has to be set before this call, which reads it. A disabled box ignores click(), so
    // without the option the dual card box could not be ticked below.
    panel.EnableInputs(true);
    panel.chkHP[1]->click();
    panel.chkDS[1]->click();
    panel.chkMC[1]->click();
    panel.labUtilityHandleID->setText("LMID-0001");
    panel.txtUtilityConfig[0]->setText("Z1");
    panel.txtCardNoAssignment[7]->setText("11112222");
    // Proves the slot's card was on show, so the empty box after ClearData means something.
    ASSERT_EQ(panel.txtUtilityCardNo->text(), "00001234");

    panel.ClearData();

    EXPECT_TRUE(panel.chkHP[0]->isChecked());
    EXPECT_FALSE(panel.chkHP[1]->isChecked());
    EXPECT_TRUE(panel.chkDS[0]->isChecked());
    EXPECT_FALSE(panel.chkDS[1]->isChecked());
    EXPECT_TRUE(panel.chkMC[0]->isChecked());
    EXPECT_FALSE(panel.chkMC[1]->isChecked());
    for (auto* box : {panel.chkHP[0], panel.chkHP[1], panel.chkDS[0], panel.chkDS[1],
                      panel.chkMC[0], panel.chkMC[1]})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(panel.txtUtilityCardNo->isHidden());
    EXPECT_TRUE(panel.txtUtilityCardNo->text().isEmpty());
    EXPECT_EQ(panel.labUtilityHandleID->text(), "Disconnected");
    EXPECT_EQ(panel.labHwInform[0]->text(), "-");
    EXPECT_TRUE(panel.txtUtilityConfig[0]->text().isEmpty());
    EXPECT_TRUE(panel.txtCardNoAssignment[7]->text().isEmpty());
    EXPECT_FALSE(panel.cmdUtilityApply->isEnabled());
    EXPECT_FALSE(panel.cmdEditMode->isEnabled());
    // Clearing leaves the boxes' own Enabled state; only EnableInputs changes it.
    EXPECT_TRUE(panel.txtUtilityConfig[0]->isEnabled());
    EXPECT_TRUE(panel.txtCardNoAssignment[7]->isEnabledTo(panel.Frame3[0]));
    EXPECT_TRUE(panel.cmdStartAutoAdd->isEnabled());
}

// Without the flag, clearing a ticked box 1 ends with box 0 ticked, as in the test above. With the
// pair's handling off nothing ticks box 0, so both stay clear.
TEST_F(PanelTest, ClearingDuringAFullReadLeavesCardModeBothCleared) {
    panel.chkMC[1]->click();
    words.link.UpdateHandleConnectedFlag = 1;
    panel.ClearData();
    EXPECT_FALSE(panel.chkMC[0]->isChecked());
    EXPECT_FALSE(panel.chkMC[1]->isChecked());
}

// ClearData on a fresh panel ticks nothing by itself: the default box 0 appears only where a pair
// already held a tick.
TEST_F(PanelTest, PairWithNeitherBoxTickedStaysSoOnClear) {
    panel.ClearData();
    EXPECT_EQ(Ticked(panel.chkHP), 0);
    EXPECT_EQ(Ticked(panel.chkDS), 0);
}

TEST_F(PanelTest, EyeTogglesTheCodePairAndBack) {
    // Eye 1 governs text boxes 2 and 3, so box 0 must stay masked. The Tag, 0 or 1, matches the
    // index of the template picture the eye shows.
    auto* eye = panel.imgShowText[1];
    EXPECT_EQ(eye->property("Tag").toString(), "0");
    EXPECT_EQ(panel.txtUtilityK32[2]->echoMode(), QLineEdit::Password);
    panel.imgShowText_Click(1);
    EXPECT_EQ(eye->property("Tag").toString(), "1");
    EXPECT_EQ(panel.txtUtilityK32[2]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(panel.txtUtilityK32[3]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(panel.txtUtilityK32[0]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->pixmap().toImage(), panel.imgShowTextTemplate[1]->pixmap().toImage());
    panel.imgShowText_Click(1);
    EXPECT_EQ(eye->property("Tag").toString(), "0");
    EXPECT_EQ(panel.txtUtilityK32[3]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->pixmap().toImage(), panel.imgShowTextTemplate[0]->pixmap().toImage());
}

TEST_F(PanelTest, ModelLayoutsSwapTheirFrames) {
    panel.ShowModelLayout(true);
    EXPECT_FALSE(panel.frmUtilityK32[0]->isHidden());
    EXPECT_TRUE(panel.frmUtilityUIv2->isHidden());
    EXPECT_TRUE(panel.frmUtilituMasterMode->isHidden());
    // Frame 3 stays hidden in both layouts, so it is checked after each call.
    EXPECT_TRUE(panel.frmUtilityK32[3]->isHidden());
    panel.ShowModelLayout(false);
    EXPECT_TRUE(panel.frmUtilityK32[2]->isHidden());
    EXPECT_FALSE(panel.frmUtilityUIv2->isHidden());
    EXPECT_FALSE(panel.frmDoorSensor->isHidden());
    EXPECT_TRUE(panel.frmUtilityK32[3]->isHidden());
}

TEST_F(PanelTest, ModelListNamesEachModelAndClicksTheFirstOnce) {
    // The index is the model number and empty names are skipped: Gamma at index 3 becomes list
    // position 1 with the text "3) Gamma".
    std::vector<std::string> names(21);
    names[1] = "Alpha";
    names[3] = "Gamma";
    names[20] = "Last";
    std::vector<int> clicks;
    QObject::connect(&panel, &UtilityConfigPanel::cmbModelListClicked,
                     [&clicks](int position) { clicks.push_back(position); });
    panel.LoadModelList(ModelListEntries(names));
    ASSERT_EQ(panel.cmbModelList->count(), 3);
    EXPECT_EQ(panel.cmbModelList->itemText(1), "3) Gamma");
    EXPECT_EQ(panel.cmbModelList->itemText(2), "20) Last");
    EXPECT_EQ(clicks, std::vector<int>{0});
    // Loading the same list again must report position 0 again, although the selection ends where
    // it was.
    panel.LoadModelList(ModelListEntries(names));
    EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
}

TEST_F(PanelTest, FocusOnAHiddenBoxIsLoggedAndRefused) {
    test::TempProgramFolder folder;
    UseDebugLogFolder(folder.path().string());
    appSettings().optEnableLog_Process = 1;
    // With the host shown, the box's own hidden state is what keeps the focus away.
    host.show();
    panel.DoK32FieldSlotSetFocus(6); // the zone box of models 9-11 is always hidden
    EXPECT_FALSE(panel.txtUtilityK32[6]->hasFocus());
    // All files in the folder are joined, so the test does not depend on the log's file name.
    std::string logged;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        logged += folder.read(entry.path().filename().string());
    EXPECT_NE(logged.find("DoK32FieldSlotSetFocusError"), std::string::npos) << logged;
    // The settings and log folder are global and outlive this test, while the temporary folder
    // does not.
    appSettings().optEnableLog_Process = 0;
    UseDebugLogFolder(std::string());
}

} // namespace
} // namespace lokmar
