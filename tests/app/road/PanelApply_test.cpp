// Apply, end to end in the window: the panel edited as a technician would, Apply pressed, the
// frames checked on the pseudo-terminal and the simulated handle left holding the new settings.
#include "PanelEditingSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace lokmar {
namespace {

using test::Frame;
using test::GeneralHandle;

class PanelApply : public test::PanelEditingFixture {};

// Follows edits all the way round: boxes, indicator tick, queued frames, the handle's state, and
// the boxes again after the read-back.
TEST_F(PanelApply, GeneralModelWritesItsEditsAndShowsThemReadBack) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    ASSERT_TRUE(p.chkDS[1]->isChecked()) << "detection on";

    p.txtUtilityConfig[0]->setText(QStringLiteral("A<0D>B"));
    p.chkDS[0]->click(); // Disable
    Press(p.cmdEditMode);
    ASSERT_TRUE(p.Frame3[0]->isEnabled()) << "card edit mode";
    p.txtCardNoAssignment[0]->clear();
    p.txtCardNoAssignment[1]->setText(QStringLiteral("87654321"));
    Press(p.cmdCompleteEditCardSlot);
    EXPECT_FALSE(window.Timer3->isActive());
    Pump(600); // one indicator tick judges the edits
    ASSERT_FALSE(window.CardInputError) << p.labUtility[5]->text().toStdString();

    // Marks where the handle's log stands, so frames from loading the panel are not taken for part
    // of the batch.
    const std::size_t from = handle->received().size();
    // The answer must be set up before the press, because the press raises the question.
    AnswerNextYesNo(true);
    Press(p.cmdUtilityApply);
    const int queued = shellState().words.progress.ApplyCmdCount;
    // What follows the first four characters reaches the handle as data: 170101 leaves
    // sensorDetection at "01" and 1104200A000A leaves motorParameter at "200A000A", both checked
    // below.
    const std::vector<std::string> expected = {Frame("170101"), Frame("1104200A000A"),
                                               Frame("1900")};
    const std::vector<std::string> batch = BatchFrames(from, "170101", queued);
    // A batch shorter than ApplyCmdCount ends the test here, before the fixed positions below are
    // read.
    ASSERT_EQ(batch.size(), static_cast<std::size_t>(queued));
    EXPECT_EQ(std::vector<std::string>(batch.begin(), batch.begin() + 3), expected);
    // Field 08's stamp is the present minute; the rest is fixed.
    EXPECT_EQ(batch[3].substr(0, 8), "\x11\x02"
                                     "610908");
    // Writes are followed by a read of the same item: 610906 by 710106, 41050187654321 by 510101.
    // Text is padded with spaces to 16 characters, and the cleared box 0 is written as FFFFFFFF.
    // Slot 07 was not edited, so it is read (510107) without a write.
    const std::vector<std::string> rest = {Frame("710108"),         Frame("61090A10,00           "),
                                           Frame("71010A"),         Frame("610906A<0D>B          "),
                                           Frame("710106"),         Frame("410500FFFFFFFF"),
                                           Frame("510100"),         Frame("41050187654321"),
                                           Frame("510101"),         Frame("510107"),
                                           Frame("410536FFFFFFFF"), Frame("510136")};
    EXPECT_EQ(std::vector<std::string>(batch.begin() + 4, batch.end()), rest);
    // Three opening frames, the stamp write and the twelve in rest make 16, so reads count as well
    // as writes.
    EXPECT_EQ(queued, 16) << "ApplyCmdCount counts every frame queued";

    ASSERT_TRUE(PumpUntil([&] { return shellState().words.progress.ApplyInProgress == 0; }, 30000));
    const sim::HandleState after = handle->state();
    EXPECT_EQ(after.fieldText(6), "A<0D>B");
    EXPECT_EQ(after.sensorDetection, "01");
    EXPECT_EQ(after.motorParameter, "200A000A");
    EXPECT_EQ(test::SlotOf(after, 0), "FFFFFFFF");
    EXPECT_EQ(test::SlotOf(after, 1), "87654321");
    // The unedited card must survive the batch.
    EXPECT_EQ(test::SlotOf(after, 7), "00000001");
    EXPECT_EQ(after.fieldText(0x0A), "10,00");

    ASSERT_TRUE(PumpUntil([&] { return p.cmdUtilityApply->isEnabled(); }, 5000))
        << "the panel is unlocked again";
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("A<0D>B"));
    EXPECT_TRUE(p.chkDS[0]->isChecked());
    // An empty slot comes back from the handle as FFFFFFFF but is shown as an empty box.
    EXPECT_EQ(p.txtCardNoAssignment[0]->text(), QString());
    EXPECT_EQ(p.txtCardNoAssignment[1]->text(), QStringLiteral("87654321"));
    EXPECT_TRUE(p.txtUtilityConfig[0]->isEnabled());
}

TEST_F(PanelApply, Model10WritesCodesAndTheCalendar) {
    sim::HandleState state = GeneralHandle();
    // The fields must be set before LoadWithHandle, since the model is worked out from what the
    // handle reports during loading. In ASCII ':' stands ten places after '0', and the index
    // asserted below is 10.
    state.setField(0x01, "01:");
    state.setField(0x04, "Door10");
    // Two six-digit codes share this field: the first half is 111111, which box 4 shows, and the
    // second is 222222.
    state.setField(0x09, "111111222222");
    FormCommunication& window = LoadWithHandle(state);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    ASSERT_EQ(shellState().words.panel.ModelIndex, 10);
    EXPECT_EQ(p.txtUtilityK32[4]->text(), QStringLiteral("111111"));

    // Boxes 0 and 1 are a new code and its confirmation. The other pair stays empty, which keeps
    // its current code.
    p.txtUtilityK32[0]->setText(QStringLiteral("333333"));
    p.txtUtilityK32[1]->setText(QStringLiteral("333333"));
    p.chkUtilityK32->setChecked(true);
    Pump(600);
    ASSERT_FALSE(window.CardInputError) << p.labUtility[5]->text().toStdString();

    const std::size_t from = handle->received().size();
    AnswerNextYesNo(true);
    Press(p.cmdUtilityApply);
    const int queued = shellState().words.progress.ApplyCmdCount;
    EXPECT_EQ(shellState().words.panel.verifyResult, 0) << "the clock waits for its reply";
    const std::vector<std::string> batch = BatchFrames(from, "1900", queued);
    ASSERT_EQ(batch.size(), static_cast<std::size_t>(queued));
    // Only the first half changes: 111111222222 becomes 333333222222, because an empty pair is
    // written back with the code it had.
    EXPECT_EQ(batch[3], Frame("610909333333222222    "));
    EXPECT_EQ(batch[4], Frame("710109"));
    // The literal is split after \x02 because a hex escape takes in the hex digits that follow it.
    // The time itself varies, so only the two leading bytes and "1C06" are compared.
    EXPECT_EQ(batch[7].substr(0, 6), "\x11\x02"
                                     "1C06");
    EXPECT_EQ(batch[8], Frame("1D00"));
    // The slot number is hexadecimal: 32 is slot 50 and 36 is slot 54, both written as empty and
    // read back.
    EXPECT_EQ(std::vector<std::string>(batch.end() - 4, batch.end()),
              (std::vector<std::string>{Frame("410532FFFFFFFF"), Frame("510132"),
                                        Frame("410536FFFFFFFF"), Frame("510136")}));

    ASSERT_TRUE(PumpUntil([&] { return shellState().words.progress.ApplyInProgress == 0; }, 30000));
    EXPECT_EQ(handle->state().fieldText(9), "333333222222");
    EXPECT_EQ(handle->state().clock.size(), 12u);
    // The result was 0 right after the press and turns to 1 only once the handle has accepted the
    // clock.
    EXPECT_EQ(shellState().words.panel.verifyResult, 1);
    ASSERT_TRUE(PumpUntil([&] { return p.cmdUtilityApply->isEnabled(); }, 5000));
    EXPECT_TRUE(p.labUtilityK32[5]->text().startsWith(QStringLiteral("( ")))
        << p.labUtilityK32[5]->text().toStdString();
    EXPECT_EQ(p.txtUtilityK32[4]->text(), QStringLiteral("333333"));
}

TEST_F(PanelApply, RefusedClockShowsSyncFailed) {
    sim::HandleState state = GeneralHandle();
    state.setField(0x01, "01;"); // model 11
    state.setField(0x04, "Door11");
    state.setField(0x09, "111111222222");
    FormCommunication& window = LoadWithHandle(state);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // The fault is set after loading, so it can only affect the clock write that Apply sends.
    handle->updateFaults([](sim::Faults& f) { f.clockStatus = "91"; });
    p.chkUtilityK32->setChecked(true);
    Pump(600);
    AnswerNextYesNo(true);
    Press(p.cmdUtilityApply);
    // A refused clock does not stall the batch: ApplyInProgress must still fall to 0 before the
    // label is checked.
    ASSERT_TRUE(PumpUntil([&] { return shellState().words.progress.ApplyInProgress == 0; }, 30000));
    EXPECT_TRUE(PumpUntil([&] { return p.labUtilityK32[5]->text() == "Sync. failed"; }, 3000));
}

TEST_F(PanelApply, ALeftoverSevenDigitBoxQueuesNothing) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    p.txtCardNoAssignment[3]->setText(QStringLiteral("1234567"));
    window.Timer2->stop(); // nothing leaves the queue while we look at it
    // Cleared after Timer2 is stopped, so whatever the list holds later was put there by Apply.
    window.List2().clear();
    AnswerNextYesNo(true);
    // Called directly so that Apply's own check is tested, whatever state the button is in.
    window.DocmdUtilityApply();
    EXPECT_TRUE(window.List2().empty());
    EXPECT_EQ(shellState().words.progress.ApplyInProgress, 0);
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.labUtility[5]));
    EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(32));
    EXPECT_TRUE(p.cmdUtilityCancel->isEnabled());
}

TEST_F(PanelApply, NoAnswerAndDualCardWithoutCardQueueNothing) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    window.Timer2->stop();
    window.List2().clear();
    // The panel is valid at this point, so the "no" alone must keep the queue empty.
    AnswerNextYesNo(false);
    window.DocmdUtilityApply();
    EXPECT_TRUE(window.List2().empty());

    p.chkMC[1]->click();
    ASSERT_TRUE(p.chkMC[1]->isChecked());
    // With dual card on, Apply needs a card number: an empty box is refused with message 32.
    p.txtUtilityCardNo->clear();
    window.DocmdUtilityApply(); // no question is asked
    EXPECT_TRUE(window.List2().empty());
    EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(32));
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.labUtility[5]));
}

// Apply's refusal stays on the status line through the indicator ticks, with the box at fault
// red, until the technician changes something on the panel.
TEST_F(PanelApply, RefusalStandsUntilTheTechnicianChangesSomething) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    p.txtCardNoAssignment[3]->setText(QStringLiteral("1234567"));
    AnswerNextYesNo(true);
    window.DocmdUtilityApply();
    // Timer4_Timer is called by hand, so three ticks pass without waiting for the timer.
    for (int tick = 0; tick < 3; ++tick) {
        window.Timer4_Timer();
        EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(32)) << "tick " << tick;
        EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.labUtility[5]));
        EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.txtCardNoAssignment[3]));
    }
    // Setting the text directly would not raise QLineEdit's textEdited signal, which marks an edit
    // by the user.
    TypeInto(p.txtUtilityConfig[0], QStringLiteral("2"));
    window.Timer4_Timer();
    // Box 3 still holds seven digits, yet the line returns to 51: the tick's verdict does not
    // cover the slot boxes, and Apply judges them when it is pressed.
    EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(51));
    EXPECT_FALSE(UtilityConfigPanel::TextIsRed(p.labUtility[5]));
}

// Models 9-11 with a configuration password of letters: the tick and Apply give one verdict.
TEST_F(PanelApply, PasswordOfLettersIsRefusedByTheTickAsByApply) {
    sim::HandleState state = GeneralHandle();
    state.setField(0x01, "01:");
    state.setField(0x04, "Door10");
    // Both halves are letters, so the empty pairs would keep codes that are not six digits. The
    // first pair gets state 6, which the status line turns into message 53.
    state.setField(0x09, "ABCDEFGHIJKL");
    FormCommunication& window = LoadWithHandle(state, {}, 53);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    EXPECT_TRUE(window.CardInputError);
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.labUtility[5]));
    // With the button locked, Apply can only be reached below by calling its handler directly.
    EXPECT_FALSE(p.cmdUtilityApply->isEnabled());
    window.Timer2->stop();
    window.List2().clear();
    AnswerNextYesNo(true);
    window.DocmdUtilityApply();
    EXPECT_TRUE(window.List2().empty());
    EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(53));

    // New codes typed twice: both say ready.
    for (int box : {0, 1, 2})
        p.txtUtilityK32[static_cast<std::size_t>(box)]->setText(QStringLiteral("246810"));
    p.txtUtilityK32[3]->clear();
    TypeInto(p.txtUtilityK32[3], QStringLiteral("246810"));
    // Makes sure the typed digits arrived, so a failure below is about the verdict and not the
    // typing.
    EXPECT_EQ(p.txtUtilityK32[3]->text(), QStringLiteral("246810"));
    window.Timer4_Timer();
    // Both pairs now replace the stored letters, so the old password no longer counts.
    EXPECT_EQ(p.labUtility[5]->text().toStdString(), AppMsg(51));
    EXPECT_FALSE(window.CardInputError);
}

// A card the handle presents with letters in it, placed by auto-assign, is written as presented.
TEST_F(PanelApply, APresentedHexCardIsWrittenAndReadBack) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    Press(p.cmdEditMode);
    // Order matters: the reader is emptied, PresentedCardReady is awaited, and only then is the
    // card presented.
    handle->updateState([](sim::HandleState& s) { s.lastPresentedCard = "FFFFFFFF"; });
    ASSERT_TRUE(PumpUntil([&] { return shellState().words.panel.PresentedCardReady; }, 10000));
    handle->presentCard("0A1B2C3D");
    ASSERT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[1]->text() == "0A1B2C3D"; }, 10000))
        << "the first empty box";
    const std::size_t from = handle->received().size();
    AnswerNextYesNo(true);
    // Pressed without completing card edit mode first, unlike the general model's test.
    Press(p.cmdUtilityApply);
    ASSERT_EQ(shellState().words.progress.ApplyInProgress, 1)
        << p.labUtility[5]->text().toStdString();
    const int queued = shellState().words.progress.ApplyCmdCount;
    const std::vector<std::string> batch = BatchFrames(from, "1900", queued);
    // The frame is 4105, slot 01, then the card. It is searched for because its place in the batch
    // is not what this test checks.
    const auto write = std::find(batch.begin(), batch.end(), Frame("4105010A1B2C3D"));
    ASSERT_NE(write, batch.end());
    EXPECT_EQ(*(write + 1), Frame("510101"));
    ASSERT_TRUE(PumpUntil([&] { return shellState().words.progress.ApplyInProgress == 0; }, 30000));
    EXPECT_EQ(test::SlotOf(handle->state(), 1), "0A1B2C3D");
    // The program's own copy of the slot must match the handle too, not just the box.
    EXPECT_EQ(shellState().words.handle.CardSlot[1], "0A1B2C3D");
    EXPECT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[1]->text() == "0A1B2C3D"; }, 5000));
}

} // namespace
} // namespace lokmar
