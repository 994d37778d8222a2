// The panel's editing in the window against the simulated handle: indicators and status line,
// the card boxes' checks, Cancel and discard, auto-assign and the configuration file.
#include "PanelEditingSupport.h"

#include "app/panel/ConfigFileChooser.h"
#include "app/widgets/PanelText.h"
#include "core/AtomicFile.h"
#include "core/CodeText.h"
#include "core/ErrorTrap.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace lokmar {
namespace {

using test::GeneralHandle;

// Adds to the base fixture what these tests share: the chooser factory put back after each test,
// and the status line read from the window the fixture loaded. Most tests load a window, act
// through Press or a timer handler, then compare the line with AppMsg of the expected number.
class PanelEditing : public test::PanelEditingFixture {
protected:
    // The factory goes back before the base tears down. Some tests install lambdas that capture
    // this fixture, and such a lambda must not stay behind in the shared factory once the fixture
    // object is gone.
    void TearDown() override {
        ConfigFileChooserFactory() = savedChooser_;
        PanelEditingFixture::TearDown();
    }
    // Copied while the fixture is constructed, before the test body can replace the factory.
    // googletest builds a new fixture for each test, so a replacement in one test is not saved as
    // the original of the next.
    std::function<std::unique_ptr<ConfigFileChooser>()> savedChooser_ = ConfigFileChooserFactory();

    // Reads label 5 of the default window, the same instance LoadWithHandle returns, so it needs
    // no argument and can be used inside a PumpUntil condition.
    std::string Status() const {
        return Bytes(Forms::Default<FormCommunication>().frmUtilityUI->labUtility[5]->text());
    }
    bool StatusRed() const {
        return UtilityConfigPanel::TextIsRed(
            Forms::Default<FormCommunication>().frmUtilityUI->labUtility[5]);
    }
};

// Calls the tick handler directly after each edit, so the verdict is there at the next line and
// the test need not wait for Timer4 to fire.
TEST_F(PanelEditing, IndicatorTickJudgesTheGeneralFields) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    window.Timer4_Timer();
    EXPECT_EQ(Status(), AppMsg(51));
    EXPECT_FALSE(StatusRed());
    // isHidden asks for the widget's own hide flag. isVisible would also turn false when a parent
    // is not shown, and that would say nothing about the cross itself.
    EXPECT_TRUE(p.imgShowText[9]->isHidden());

    struct Case {
        const char* zone;
        const char* rack;
        int message;
    };
    // An empty box gives 49, a refused character 48, and an underscore passes. The third row has
    // both faults, "Zone#1" and an empty rack, and expects 49: the empty field decides the
    // message.
    const Case cases[] = {
        {"", "Rack7", 49}, {"Zone 1", "Rack7", 48}, {"Zone#1", "", 49}, {"Zone_1", "Rack7", 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        p.txtUtilityConfig[0]->setText(QString::fromLatin1(c.zone));
        p.txtUtilityConfig[1]->setText(QString::fromLatin1(c.rack));
        window.Timer4_Timer();
        // Message 51 stands for a valid panel, so the colour, the error flag and the three action
        // buttons below all follow from this one comparison.
        const bool valid = c.message == 51;
        EXPECT_EQ(Status(), AppMsg(c.message));
        EXPECT_EQ(StatusRed(), !valid);
        EXPECT_EQ(window.CardInputError, !valid);
        EXPECT_EQ(p.cmdUtilityApply->isEnabled(), valid);
        EXPECT_EQ(p.cmdEditMode->isEnabled(), valid);
        EXPECT_EQ(p.cmdSaveConf->isEnabled(), valid);
        // Load and Cancel stay enabled in the refused rows too: they are the ways out of a panel
        // whose input cannot be applied.
        EXPECT_TRUE(p.cmdLoadConf->isEnabled());
        EXPECT_TRUE(p.cmdUtilityCancel->isEnabled());
        // The cross and the red text are compared with the zone's own state, not with the overall
        // verdict, so a row with only a bad rack could be added without touching these lines.
        EXPECT_EQ(p.imgShowText[9]->isHidden(), window.fieldStates.ZoneState == 1);
        EXPECT_EQ(UtilityConfigPanel::TextIsRed(p.txtUtilityConfig[0]),
                  window.fieldStates.ZoneState != 1);
    }

    // The administrator card in dual-card mode.
    p.chkMC[1]->click();
    p.txtUtilityCardNo->setText(QStringLiteral("00000001")); // a user card
    window.Timer4_Timer();
    // GeneralHandle holds 00000001 in slot index 7, so the same number in the administrator box
    // clashes with a user card.
    EXPECT_EQ(Status(), "Card 00000001 is already assigned to a user card slot.");
    EXPECT_FALSE(p.imgShowText[6]->isHidden());

    // While Apply runs every action button but Cancel stays disabled, and the status line stays
    // the progress of its batch until the batch ends.
    p.txtUtilityCardNo->setText(QStringLiteral("12345670"));
    shellState().words.progress.ApplyInProgress = 1;
    const QString progress = QStringLiteral("Loading handle LMID-0000000007A: 90%");
    // Puts a known text on the line before the tick. Finding exactly this text afterwards shows
    // that the tick did not write its own verdict over it.
    p.ShowStatus(progress, false);
    window.Timer4_Timer();
    EXPECT_EQ(p.labUtility[5]->text(), progress);
    EXPECT_FALSE(p.cmdUtilityApply->isEnabled());
    EXPECT_FALSE(p.cmdLoadConf->isEnabled());
    EXPECT_TRUE(p.cmdUtilityCancel->isEnabled());
    // No batch is running here; the flag was set by hand. Once it is cleared, a single tick has to
    // give the status line back to the verdict.
    shellState().words.progress.ApplyInProgress = 0;
    window.Timer4_Timer();
    EXPECT_EQ(Status(), AppMsg(51));
}

// Walks one passcode pair through too short, different and equal, then breaks the name. Each step
// leaves one fault for the tick to report, so the state and the message can be tied to it.
TEST_F(PanelEditing, IndicatorTickJudgesThePasscodePairs) {
    sim::HandleState state = GeneralHandle();
    state.setField(0x01, "019");
    state.setField(0x04, "Door9");
    // Two six-digit codes in one field, the administrator's first and the user's second.
    state.setField(0x09, "111111222222");
    FormCommunication& window = LoadWithHandle(state);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // Five digits in the first box and nothing in its repeat box. This gives state 6, with both
    // crosses of the pair shown and the repeat box still on screen.
    p.txtUtilityK32[0]->setText(QStringLiteral("12345"));
    p.txtUtilityK32[1]->clear();
    window.Timer4_Timer();
    EXPECT_EQ(window.fieldStates.AdminCodeState, 6);
    EXPECT_EQ(Status(), AppMsg(53));
    EXPECT_FALSE(p.txtUtilityK32[1]->isHidden());
    EXPECT_FALSE(p.imgShowText[2]->isHidden());
    EXPECT_FALSE(p.imgShowText[3]->isHidden());

    // Both boxes now have the full six digits and differ in the last one, which moves the state
    // from 6 to 9 and the message from 53 to 54.
    p.txtUtilityK32[0]->setText(QStringLiteral("123456"));
    p.txtUtilityK32[1]->setText(QStringLiteral("123457"));
    window.Timer4_Timer();
    EXPECT_EQ(window.fieldStates.AdminCodeState, 9);
    EXPECT_EQ(Status(), AppMsg(54));

    // The pair is made equal first. Otherwise its fault would still be pending and the message
    // could not be put down to the name.
    p.txtUtilityK32[1]->setText(QStringLiteral("123456"));
    p.txtUtilityK32[7]->clear(); // an empty name is refused, not empty
    window.Timer4_Timer();
    EXPECT_EQ(window.fieldStates.NameState, 2);
    EXPECT_EQ(Status(), AppMsg(48));
}

// The card boxes are checked when they lose the focus, not while text is entered. The test
// therefore moves the real focus between boxes and waits for it to settle or to be sent back.
TEST_F(PanelEditing, CardBoxChecksRunWhenTheFocusMovesOn) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // Qt gives the keyboard focus to a widget only in the active window, so without this step
    // hasFocus would stay false and the waits below would run out.
    window.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return window.isActiveWindow(); }, 2000));
    Press(p.cmdEditMode);
    EXPECT_EQ(Status(), AppMsg(24));
    // With Timer4 stopped no indicator tick can replace the refusals the box checks write to the
    // status line.
    EXPECT_FALSE(window.Timer4->isActive());
    ASSERT_TRUE(window.Timer3->isActive()) << "auto-assign starts with card edit mode";

    QLineEdit* box = p.txtCardNoAssignment[20];
    box->setFocus();
    // Lets the focus change be processed before the text is set, so the box is really left when
    // the focus moves on below.
    Pump(50);
    // Seven digits, one short of the eight a card number has.
    box->setText(QStringLiteral("1234567"));
    p.txtCardNoAssignment[21]->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->hasFocus(); }, 2000))
        << "a refused box keeps the focus";
    EXPECT_EQ(Status(), AppMsg(32));
    EXPECT_TRUE(StatusRed());
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(box));
    EXPECT_TRUE(window.CardInputError);

    box->setText(QStringLiteral("00000001")); // also in slot 8 (one-based)
    p.txtCardNoAssignment[21]->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->hasFocus() && StatusRed(); }, 2000));
    // The message counts slots from one: slot 8 is box index 7, where GeneralHandle put this card.
    EXPECT_EQ(Status(), "Card 00000001 is already in card slot 8.");

    // Eight digits that no other box holds: the focus may move on, and the line returns to the
    // card edit message.
    box->setText(QStringLiteral("24681357"));
    p.txtCardNoAssignment[21]->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[21]->hasFocus(); }, 2000));
    EXPECT_EQ(Status(), AppMsg(24));

    // A card the handle holds, hex digits and all, was not typed: leaving its box passes.
    p.txtCardNoAssignment[0]->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[0]->hasFocus(); }, 2000));
    p.txtCardNoAssignment[21]->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[21]->hasFocus(); }, 2000))
        << "the held card 0BADCAFE was refused";
    EXPECT_EQ(Status(), AppMsg(24));
    EXPECT_FALSE(StatusRed());
    EXPECT_FALSE(window.CardInputError);
    // Bold text goes with card edit mode; the end of the test checks that leaving the mode takes
    // it away again.
    EXPECT_TRUE(p.txtCardNoAssignment[21]->font().bold());

    // Delete asks first; "no" keeps every box.
    AnswerNextYesNo(false);
    // The answer has to be armed before the press. Press returns only after the question is
    // closed, so the poll timer does its work inside the question's own event loop.
    Press(p.cmdClear);
    EXPECT_EQ(box->text(), QStringLiteral("24681357"));
    AnswerNextYesNo(true);
    Press(p.cmdClear);
    // Compares all card boxes at once with a set of empty ones, so a single box left filled fails
    // the test.
    EXPECT_EQ(p.CardTexts(), CardBoxes{});

    // Leaving card edit mode is the reverse of entering it: Timer3 stops, Timer4 runs again and
    // the card frame is locked.
    Press(p.cmdCompleteEditCardSlot);
    EXPECT_FALSE(window.Timer3->isActive());
    EXPECT_TRUE(window.Timer4->isActive());
    EXPECT_FALSE(p.Frame3[0]->isEnabled());
    EXPECT_FALSE(p.txtCardNoAssignment[21]->font().bold());
}

// The two settings are given in units of a fifteenth of a pixel, hence the divisions by 15 in the
// expectations.
TEST_F(PanelEditing, CardRowsFollowTheRowSettings) {
    FormCommunication& window =
        LoadWithHandle(GeneralHandle(), {{"fieldHeigh", "300"}, {"fieldGap", "60"}});
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // Height and gap together make the distance between rows: 300 + 60 = 360, or 24 pixels, of
    // which the box itself takes 300 / 15 = 20.
    EXPECT_EQ(p.txtCardNoAssignment[1]->y() - p.txtCardNoAssignment[0]->y(), 360 / 15);
    EXPECT_EQ(p.txtCardNoAssignment[0]->height(), 300 / 15);
    // Two columns of 25 rows: indexes 0 to 24 on the left, 25 to 49 on the right. Boxes 24 and 49
    // share the last row, 0 and 25 the first.
    EXPECT_EQ(p.txtCardNoAssignment[24]->y(), p.txtCardNoAssignment[49]->y());
    EXPECT_EQ(p.txtCardNoAssignment[25]->y(), p.txtCardNoAssignment[0]->y());
    EXPECT_GT(p.txtCardNoAssignment[25]->x(), p.txtCardNoAssignment[0]->x());
    // The last row starts 24 steps of 24 pixels below the first; its box adds 20 and the frame 8
    // more: 576 + 20 + 8 = 604.
    EXPECT_EQ(p.Frame3[0]->height(), 24 * 24 + 20 + 8);
}

// Changes one control of each kind, text, location, sensor, an added card and a removed one, and
// expects Cancel to bring all of them back to what the handle holds.
TEST_F(PanelEditing, CancelReloadsTheHandleAndKeepsAHexCard) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // A precondition: if the hex card had not been loaded, its return after Cancel would prove
    // nothing.
    ASSERT_EQ(p.txtCardNoAssignment[0]->text(), QStringLiteral("0BADCAFE"));
    p.txtUtilityConfig[0]->setText(QStringLiteral("Other"));
    p.chkHP[1]->click();
    p.chkDS[0]->click();
    p.txtCardNoAssignment[5]->setText(QStringLiteral("11112222"));
    p.txtCardNoAssignment[0]->clear();
    AnswerNextYesNo(true);
    Press(p.cmdUtilityCancel);
    // There is no pumping between Press and these checks, so the reload has to be complete when
    // the button's action returns.
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Zone1"));
    EXPECT_TRUE(p.chkHP[0]->isChecked());
    EXPECT_TRUE(p.chkDS[1]->isChecked());
    EXPECT_EQ(p.txtCardNoAssignment[0]->text(), QStringLiteral("0BADCAFE"));
    EXPECT_EQ(p.txtCardNoAssignment[5]->text(), QString());
    EXPECT_EQ(Status(), AppMsg(37));
    EXPECT_NE(p.labHwInform[0]->text(), QStringLiteral("-"));
}

// The same button takes the discard road when CardInputError is set. That road puts back the
// refused rack and leaves the valid zone edit alone, where a plain Cancel reloads everything.
TEST_F(PanelEditing, DiscardRestoresOnlyTheRefusedFields) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    p.txtUtilityConfig[1]->setText(QStringLiteral("bad rack")); // refused
    p.txtUtilityConfig[0]->setText(QStringLiteral("Zone_9"));   // valid edit
    // This tick judges the two edits and sets CardInputError, which selects the discard road when
    // the button is pressed.
    window.Timer4_Timer();
    ASSERT_TRUE(window.CardInputError);
    AnswerNextYesNo(true);
    Press(p.cmdUtilityCancel); // the discard path
    EXPECT_EQ(p.txtUtilityConfig[1]->text(), QStringLiteral("Rack7"));
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Zone_9"));
    EXPECT_EQ(Status(), AppMsg(37));
    EXPECT_TRUE(window.Timer4->isActive());

    // In card edit mode the indicators stay off.
    window.Timer4_Timer();
    // The tick just before has judged the restored rack valid, which enables the Card Edit button
    // again after the refusal.
    Press(p.cmdEditMode);
    ASSERT_TRUE(p.Frame3[0]->isEnabled());
    p.txtUtilityConfig[1]->setText(QStringLiteral("bad rack"));
    // Timer4 is off in card edit mode, so no tick judges the rack. The state and the flag are set
    // by hand to what a tick would leave for a refused text.
    window.fieldStates.RackState = 2;
    window.CardInputError = true;
    AnswerNextYesNo(true);
    Press(p.cmdUtilityCancel);
    EXPECT_FALSE(window.Timer4->isActive());
}

// Auto-assign has to see the reader without a card before it takes one. The test goes through a
// card already lying there, an empty reader, a new card, a duplicate and a lost handle.
TEST_F(PanelEditing, AutoAssignPlacesPresentedCards) {
    sim::HandleState state = GeneralHandle();
    state.lastPresentedCard = "13572468"; // lying on the reader before Start
    FormCommunication& window = LoadWithHandle(state);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    Press(p.cmdEditMode);
    // Taken after the mode is entered, so that frames sent while the handle was being read are not
    // counted.
    const std::size_t from = handle->received().size();
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto frames = FramesFrom(from);
            // Three of these frames mean that auto-assign has had its chance to pick up the card
            // already on the reader. The box must still be empty after them.
            return std::count(frames.begin(), frames.end(), test::Frame("8100")) >= 3;
        },
        10000));
    EXPECT_EQ(p.txtCardNoAssignment[1]->text(), QString()) << "not armed yet";

    // FFFFFFFF is what the reader reports without a card. Having seen it, auto-assign is armed,
    // and the same card presented again counts as new.
    handle->updateState([](sim::HandleState& s) { s.lastPresentedCard = "FFFFFFFF"; });
    ASSERT_TRUE(PumpUntil([&] { return shellState().words.panel.PresentedCardReady; }, 10000));
    handle->presentCard("13572468");
    // Box 0 holds 0BADCAFE, so index 1 is the first empty one. The message calls it slot 2, while
    // HighlightedCardSlot keeps the zero-based 1.
    ASSERT_TRUE(PumpUntil([&] { return p.txtCardNoAssignment[1]->text() == "13572468"; }, 10000))
        << "the first empty box";
    EXPECT_EQ(Status(), "Card added to card slot 2.");
    EXPECT_EQ(window.HighlightedCardSlot, 1);
    EXPECT_EQ(p.txtCardNoAssignment[1]->palette().color(QPalette::Base), QColor(255, 255, 128));

    handle->presentCard("00000001");
    // A duplicate is not placed; the highlight moves to the box that already holds the card, index
    // 7, and the box marked before goes back to white.
    ASSERT_TRUE(PumpUntil([&] { return window.HighlightedCardSlot == 7; }, 10000));
    EXPECT_EQ(Status(), "Card 00000001 is already in card slot 8.");
    EXPECT_EQ(p.txtCardNoAssignment[7]->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(p.txtCardNoAssignment[1]->palette().color(QPalette::Base), QColor(255, 255, 255));
    // Index 2 is the next empty box, the place a second copy would have gone to.
    EXPECT_EQ(p.CardTexts()[2], "") << "nothing added twice";

    // The handle falls silent: nothing more is placed, and once it answers it is read again.
    handle->updateFaults([](sim::Faults& f) { f.silent = true; });
    // Waits until the window itself has noticed the loss. A card presented earlier could still
    // meet a link that counts as connected.
    ASSERT_TRUE(PumpUntil([&] { return p.labUtilityHandleID->text() == "Disconnected"; }, 30000));
    handle->presentCard("99998888");
    handle->updateFaults([](sim::Faults& f) { f.silent = false; });
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The ID alone can appear before the panel is usable; Apply being enabled shows that
            // it was read and unlocked as well.
            return p.labUtilityHandleID->text() == "LMID-0000000007A" &&
                   p.cmdUtilityApply->isEnabled();
        },
        60000))
        << "the handle was not read again";
    EXPECT_TRUE(PumpUntil([&] { return !window.Timer3->isActive(); }, 3000))
        << "auto-assign ends when the panel is unlocked";
    // Slot 2 is empty on the handle itself, since the card placed earlier was not applied. After
    // the new reading it is again the first free box, where a card picked up during the silence
    // would show.
    EXPECT_FALSE(p.CardTexts()[1] == "99998888");
}

// A chooser that answers with a fixed path, as the file dialog would.
class FixedChooser final : public ConfigFileChooser {
public:
    explicit FixedChooser(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> saveFileName(QWidget*, const QString&,
                                            const QString& proposed) override {
        // Keeps the proposed name for the test to check; the answer does not depend on it.
        lastProposed = proposed;
        return path_;
    }
    std::optional<std::string> openFileName(QWidget*, const QString&) override { return path_; }
    // Static because the factory makes a new chooser for each request and hands it to the window,
    // so the test has no object to ask. The value stays until the next save request.
    static inline QString lastProposed;

private:
    std::string path_;
};

// Saves an edited panel, changes it and loads the file back, so that what returns can only have
// come through the file. An unrelated file then shows what Import does when no key is found.
TEST_F(PanelEditing, ExportAndImportRestoreThePanel) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    const std::string path = folder.file("saved.txt");
    // The path is captured by value, since the factory keeps the lambda until TearDown, after the
    // locals of the test are gone.
    ConfigFileChooserFactory() = [path] { return std::make_unique<FixedChooser>(path); };

    p.txtCardNoAssignment[2]->setText(QStringLiteral("24681357"));
    QString shownPath;
    std::optional<DialogSign> sign;
    AnswerNextYesNo(true);
    // Both answers can be armed together: each poll waits for its own kind of dialog, first the
    // question and then the closing message. The locals are filled by the time Press returns.
    CloseNextConfirm(&shownPath, &sign);
    Press(p.cmdSaveConf);
    EXPECT_EQ(FixedChooser::lastProposed, QStringLiteral("LMID-0000000007A.txt"));
    EXPECT_EQ(shownPath.toStdString(), path);
    EXPECT_EQ(sign, DialogSign::Information) << "a successful export is no warning";
    const std::optional<std::string> saved = ReadWholeFile(path);
    ASSERT_TRUE(saved);
    // The line breaks on both sides make this a match of a whole line. Without the leading one,
    // "3=" would also be found in "13=".
    EXPECT_NE(saved->find("\r\nzone=Zone1\r\n"), std::string::npos);
    // Card lines are numbered from one, so box index 2 is written as 3.
    EXPECT_NE(saved->find("\r\n3=24681357\r\n"), std::string::npos);
    EXPECT_EQ(saved->substr(saved->size() - 4), "\r\n\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the owner may read or write the export, which can carry passcodes. The mask drops the
    // file type bits that stat returns in the same field.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    p.txtUtilityConfig[0]->setText(QStringLiteral("Changed"));
    // Empties the card boxes so that the cards expected below, those read from the handle
    // included, must come from the file.
    window.ClearCardSlots();
    AnswerNextYesNo(true);
    Press(p.cmdLoadConf);
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Zone1"));
    EXPECT_EQ(p.txtCardNoAssignment[2]->text(), QStringLiteral("24681357"));
    EXPECT_EQ(p.txtCardNoAssignment[7]->text(), QStringLiteral("00000001"));
    EXPECT_EQ(p.txtCardNoAssignment[0]->text(), QStringLiteral("0BADCAFE"))
        << "a hex card comes back as it was written";
    EXPECT_EQ(Status(), AppMsg(41));

    // An unrelated text file empties every card box.
    std::ofstream(folder.file("unrelated.txt")) << "just some words\nand more\n";
    // The stream that wrote the file was a temporary, closed at the end of its statement, so
    // Import sees the whole text.
    ConfigFileChooserFactory() = [this] {
        return std::make_unique<FixedChooser>(folder.file("unrelated.txt"));
    };
    AnswerNextYesNo(true);
    Press(p.cmdLoadConf);
    EXPECT_EQ(p.CardTexts(), CardBoxes{});
    // This handle loads with chkDS[1] checked, so finding chkDS[0] checked shows that Import sets
    // a default for a missing key and does not keep the old choice.
    EXPECT_TRUE(p.chkDS[0]->isChecked());
    EXPECT_TRUE(p.chkHP[0]->isChecked());
}

TEST_F(PanelEditing, ExportThatCannotWriteSaysSo) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    ConfigFileChooserFactory() = [this] {
        // The parent folders do not exist, so the file cannot be created even when the test runs
        // as root.
        return std::make_unique<FixedChooser>(folder.file("no/such/folder/x.txt"));
    };
    QString message;
    std::optional<DialogSign> sign;
    AnswerNextYesNo(true);
    CloseNextConfirm(&message, &sign);
    Press(window.frmUtilityUI->cmdSaveConf);
    // An export that fails uses the same one-button dialog as one that succeeds; the message and
    // the warning sign tell them apart.
    EXPECT_EQ(message.toStdString(), AppMsg(45));
    EXPECT_EQ(sign, DialogSign::Warning);
}

// A handle lost in card edit mode and found again: the panel is as after a fresh load, the
// settings frames enabled, card edit mode and auto-assign over.
TEST_F(PanelEditing, HandleLostInCardEditModeLeavesAFreshPanel) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    Press(p.cmdEditMode);
    // These three states are what the loss has to undo. Without checking them first, the
    // expectations after the new reading could pass on a panel that had not entered card edit
    // mode.
    ASSERT_TRUE(p.Frame3[0]->isEnabled());
    ASSERT_FALSE(p.frmUtilityUIv2->isEnabled());
    ASSERT_TRUE(window.Timer3->isActive());

    handle->updateFaults([](sim::Faults& f) { f.silent = true; });
    ASSERT_TRUE(PumpUntil([&] { return p.labUtilityHandleID->text() == "Disconnected"; }, 30000));
    EXPECT_FALSE(window.Timer3->isActive()) << "auto-assign ends with the handle";
    handle->updateFaults([](sim::Faults& f) { f.silent = false; });
    ASSERT_TRUE(PumpUntil(
        [&] {
            return p.labUtilityHandleID->text() == "LMID-0000000007A" &&
                   p.cmdUtilityApply->isEnabled() && window.Timer4->isActive();
        },
        60000))
        << "the handle was not read again";
    // The casts give the list one element type; the compiler could not deduce one from pointers to
    // different widget classes.
    for (QWidget* frame :
         {static_cast<QWidget*>(p.frmUtilityUIv2), static_cast<QWidget*>(p.frmDoorSensor),
          static_cast<QWidget*>(p.frmUtilituMasterMode)})
        EXPECT_TRUE(frame->isEnabled()) << frame->objectName().toStdString();
    EXPECT_TRUE(p.txtUtilityConfig[0]->isEnabled());
    EXPECT_FALSE(p.Frame3[0]->isEnabled()) << "card boxes locked until Card Edit";
    EXPECT_FALSE(p.cmdCompleteEditCardSlot->isEnabled());
    EXPECT_TRUE(p.cmdEditMode->isEnabled());
    EXPECT_TRUE(p.cmdStartAutoAdd->isEnabled());
    EXPECT_FALSE(p.cmdStopAutoAdd->isEnabled());
    EXPECT_FALSE(p.txtCardNoAssignment[0]->font().bold());
    // -1 stands for no highlighted box; real values are zero-based box indexes.
    EXPECT_EQ(window.HighlightedCardSlot, -1);
    // The message comes from an indicator tick, and the panel can be unlocked before the next one
    // fires, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return Status() == AppMsg(51); }, 5000)) << Status();
}

// Cancel claims "done" only for a reload that happened: with the handle gone while the question
// was open there is nothing to reload, and the line says so in red.
TEST_F(PanelEditing, CancelWithoutAHandleImageSaysItFailed) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    handle->updateFaults([](sim::Faults& f) { f.silent = true; });
    ASSERT_TRUE(PumpUntil([&] { return p.labUtilityHandleID->text() == "Disconnected"; }, 30000));
    AnswerNextYesNo(true);
    // Called directly and not through Press, so the road runs whatever state the button is in once
    // the handle is lost.
    window.DocmdUtilityCancel();
    EXPECT_NE(Status(), AppMsg(37));
    // rfind with position 0 can match only at the start of the text, so this checks the prefix.
    EXPECT_EQ(Status().rfind("Error : ", 0), 0u) << Status();
    EXPECT_NE(Status().find("cmdUtilityCancel"), std::string::npos) << Status();
    EXPECT_TRUE(StatusRed());
}

// Both roads behind the Cancel button with the handle lost while their question is open: the
// reload fails, so the line says so in red under the road's name and the failure is logged;
// never "done", and the indicators stay off as the loss left them.
TEST_F(PanelEditing, CancelAndDiscardWithTheHandleLostDuringTheQuestionSayTheyFailed) {
    // One round of the loop: the procedure name expected in the status line and the log, and
    // whether refused input is prepared so that the button takes the discard road.
    struct Road {
        const char* procedure;
        bool inputError; // the discard road: a refused rack is pending
    };
    for (const Road& road :
         {Road{"cmdUtilityCancel", false}, Road{"DocmdUtilityDiscardChange", true}}) {
        SCOPED_TRACE(road.procedure);
        FormCommunication& window = LoadWithHandle(GeneralHandle());
        UtilityConfigPanel& p = *window.frmUtilityUI;
        if (road.inputError) {
            p.txtUtilityConfig[1]->setText(QStringLiteral("bad rack"));
            window.Timer4_Timer();
            ASSERT_TRUE(window.CardInputError);
        }
        // The question stays open until the handle is lost; then it is answered yes.
        auto* poll = new QTimer;
        // Runs inside the question's event loop. Each tick sets the silent fault again, which
        // changes nothing after the first time, and yes is given once the window shows the loss.
        // The captured references stay valid because Press does not return before that.
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* dialog = Forms::IfLoaded<FormConfirmYESNO>();
            if (!dialog || !dialog->isVisible())
                return;
            handle->updateFaults([](sim::Faults& f) { f.silent = true; });
            if (p.labUtilityHandleID->text() == QStringLiteral("Disconnected")) {
                dialog->ChooseYes();
                poll->deleteLater();
            }
        });
        poll->start(10);
        std::vector<std::string> trapped;
        {
            // Collects the tag of each failure trapped while this object lives, so only the press
            // is covered. The tag expected is the procedure name with "Error" added, such as
            // "cmdUtilityCancelError".
            TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
                trapped.emplace_back(tag);
            });
            Press(p.cmdUtilityCancel);
        }
        EXPECT_EQ(Status().rfind("Error : ", 0), 0u) << Status();
        EXPECT_NE(Status().find(road.procedure), std::string::npos) << Status();
        EXPECT_TRUE(StatusRed());
        EXPECT_NE(std::find(trapped.begin(), trapped.end(), std::string(road.procedure) + "Error"),
                  trapped.end());
        EXPECT_FALSE(window.Timer4->isActive());
        // The indicator tick leaves the failure standing.
        window.Timer4_Timer();
        EXPECT_EQ(Status().rfind("Error : ", 0), 0u) << Status();

        // TearDown runs once per test, but this loop loads a window twice, so each round cleans up
        // for itself. As in the fixture's TearDown, the window goes before the handle it talks to;
        // the pump lets pending events run out in between.
        UnloadOtherForms(QString());
        Pump(50);
        FormState() = {};
        handle.reset();
    }
}

// Text outside Latin-1 is judged as typed: the red cross and the refusal, never a "?" that
// passes and reaches the handle.
TEST_F(PanelEditing, TextOutsideLatin1IsRefusedAsTyped) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // The zone is valid up to its last character, the euro sign; the rack is Cyrillic throughout.
    // One foreign character is enough for a refusal.
    p.txtUtilityConfig[0]->setText(QString::fromUtf8("Zone\u20AC"));
    p.txtUtilityConfig[1]->setText(QString::fromUtf8("\u0420\u0430\u043A"));
    window.Timer4_Timer();
    EXPECT_EQ(window.fieldStates.ZoneState, 2);
    EXPECT_EQ(window.fieldStates.RackState, 2);
    EXPECT_TRUE(p.imgShowText[9]->isVisibleTo(&p));
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.txtUtilityConfig[0]));
    EXPECT_EQ(Status(), AppMsg(48));
    EXPECT_TRUE(window.CardInputError);

    // Apply, asked all the same, refuses and queues nothing.
    p.txtUtilityConfig[1]->setText(QStringLiteral("Rack7"));
    // Timer2 is stopped and List2 emptied first, so that what the list holds after the call can be
    // put down to Apply.
    window.Timer2->stop();
    window.List2().clear();
    AnswerNextYesNo(true);
    // Called directly because the tick has disabled the Apply button for the refused zone. Apply
    // has to judge the fields itself and not rely on the button's state.
    window.DocmdUtilityApply();
    EXPECT_TRUE(window.List2().empty());
    EXPECT_EQ(Status(), AppMsg(48));
    EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.txtUtilityConfig[0]));
}

// A chooser whose dialog fails, as a platform dialog can.
class FailingChooser final : public ConfigFileChooser {
public:
    // Both dialogs throw the same text, so one expected status line serves Import and Export.
    std::optional<std::string> saveFileName(QWidget*, const QString&, const QString&) override {
        throw std::runtime_error("the file dialog failed");
    }
    std::optional<std::string> openFileName(QWidget*, const QString&) override {
        throw std::runtime_error("the file dialog failed");
    }
};

// Import reads at most 1 MB: a larger file is refused with a message and leaves the panel as it
// was. A failure inside Import or Export is shown and logged, never thrown out of the button.
TEST_F(PanelEditing, ImportRefusesAHugeFileAndTrapsFailures) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    const std::string huge = folder.file("huge.txt");
    {
        std::ofstream out(huge, std::ios::binary);
        // A valid zone line stands at the very start. If Import cut the file at the limit and went
        // on, the zone box would show FromHugeFile.
        out << "[Lokmar]\r\nzone=FromHugeFile\r\n";
        // The spaces alone make 1,048,576 bytes, and the 29 bytes of the two lines before them
        // push the file just over the limit.
        out << std::string(1024 * 1024, ' ');
    }
    ConfigFileChooserFactory() = [huge] { return std::make_unique<FixedChooser>(huge); };
    AnswerNextYesNo(true);
    Press(p.cmdLoadConf);
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Zone1"));
    EXPECT_NE(Status().find("1 MB"), std::string::npos) << Status();
    EXPECT_TRUE(StatusRed());
    // The panel's fields are valid, so this tick would normally show message 51; a refused import
    // has to outlast it.
    window.Timer4_Timer();
    EXPECT_NE(Status().find("1 MB"), std::string::npos) << "the refusal stays on screen";

    ConfigFileChooserFactory() = [] { return std::make_unique<FailingChooser>(); };
    AnswerNextYesNo(true);
    Press(p.cmdLoadConf);
    // Checks the start of the line only, so the exception's text must come first and anything
    // after it is left open.
    EXPECT_EQ(Status().rfind("Error : the file dialog failed", 0), 0u) << Status();
    AnswerNextYesNo(true);
    Press(p.cmdSaveConf);
    EXPECT_EQ(Status().rfind("Error : the file dialog failed", 0), 0u) << Status();
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Zone1"));
}

// A file Import cannot read is said in red and leaves the panel as it was, like every other
// failure of the button: a file gone since the dialog, a folder, a file whose read fails (as
// root no mode bits refuse a read, so /proc/self/mem stands for an unreadable file).
TEST_F(PanelEditing, ImportOfAFileThatCannotBeReadSaysSo) {
    FormCommunication& window = LoadWithHandle(GeneralHandle());
    UtilityConfigPanel& p = *window.frmUtilityUI;
    // A folder with the name of a text file: the path exists, so a mere test for existence would
    // let it through.
    std::filesystem::create_directories(folder.file("a-folder.txt"));
    // The last path exists on Linux only. It can be opened, but reading at offset 0 meets unmapped
    // memory and fails, which covers an error after a successful open.
    for (const std::string& path :
         {folder.file("gone.txt"), folder.file("a-folder.txt"), std::string("/proc/self/mem")}) {
        // Set again for each path and different from the handle's Zone1, so both an emptied box
        // and a reload from the handle would be noticed.
        p.txtUtilityConfig[0]->setText(QStringLiteral("Typed"));
        ConfigFileChooserFactory() = [path] { return std::make_unique<FixedChooser>(path); };
        AnswerNextYesNo(true);
        Press(p.cmdLoadConf);
        EXPECT_EQ(Status(), "The file " + path + " cannot be read; nothing was imported.");
        EXPECT_TRUE(StatusRed()) << path;
        EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("Typed")) << path;
        window.Timer4_Timer();
        EXPECT_NE(Status().find("cannot be read"), std::string::npos)
            << path << ": the refusal stays on screen";
    }
}

// The models 9-11 layout through the window: Export writes what the boxes show, Import decodes
// the codes into the new-code boxes, sets the calendar, keeps the location, forces normal card
// mode and takes the zone into both zone boxes.
TEST_F(PanelEditing, Models9to11ExportAndImportThroughTheWindow) {
    sim::HandleState state = GeneralHandle();
    // The third character counts the model up from '0'. ':' follows '9' in ASCII, so it gives 10,
    // as the assertion on ModelIndex confirms.
    state.setField(0x01, "01:");
    state.setField(0x04, "Door10");
    state.setField(0x06, "Zone10");
    state.setField(0x09, "111111222222");
    FormCommunication& window = LoadWithHandle(state);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    ASSERT_EQ(shellState().words.panel.ModelIndex, 10);
    const std::string path = folder.file("model10.txt");
    ConfigFileChooserFactory() = [path] { return std::make_unique<FixedChooser>(path); };
    // Differs from the Zone10 the handle holds, so the exported zone shows that Export reads the
    // boxes and not the handle's values.
    p.txtUtilityK32[6]->setText(QStringLiteral("ZoneK32"));
    p.chkUtilityK32->setChecked(true);
    p.txtCardNoAssignment[4]->setText(QStringLiteral("55556666"));
    AnswerNextYesNo(true);
    // The message is of no interest here, but the dialog must still be closed or Press would not
    // return.
    CloseNextConfirm(nullptr);
    Press(p.cmdSaveConf);
    const std::optional<std::string> saved = ReadWholeFile(path);
    ASSERT_TRUE(saved);
    for (const std::string& line : std::vector<std::string>{
             "\r\nname=Door10\r\n", "\r\nrack_id=Rack7\r\n",
             "\r\nadmin_code=" + EncryptCodeText("111111", 2) + "\r\n",
             "\r\nuser_code=" + EncryptCodeText("222222", 2) + "\r\n",
             "\r\nsync_calendar=enable\r\n", "\r\nzone=ZoneK32\r\n", "\r\n5=55556666\r\n"})
        EXPECT_NE(saved->find(line), std::string::npos) << line;

    // A file with other codes and the calendar off, imported over a changed panel.
    std::ofstream(folder.file("other.txt"), std::ios::binary)
        << "[Lokmar]\r\nname=Imported\r\nrack_id=RackI\r\nadmin_code="
        << EncryptCodeText("333333", 2) << "\r\nuser_code=" << EncryptCodeText("444444", 2)
        << "\r\nsync_calendar=disabled\r\nzone=ZoneI\r\nposition=rear\r\n"
        << "optMasterCard=enable\r\n[UserCard]\r\n2=12121212\r\n";
    // The file asks for the rear position and the administrator card on purpose: both must be
    // ignored for this model, as checked below.
    ConfigFileChooserFactory() = [this] {
        return std::make_unique<FixedChooser>(folder.file("other.txt"));
    };
    AnswerNextYesNo(true);
    Press(p.cmdLoadConf);
    EXPECT_EQ(p.txtUtilityK32[7]->text(), QStringLiteral("Imported"));
    EXPECT_EQ(p.txtUtilityK32[8]->text(), QStringLiteral("RackI"));
    // Import fills both boxes of each pair with the decoded code. With the repeat box left as it
    // was, the next tick would report a pair that does not match.
    EXPECT_EQ(p.txtUtilityK32[0]->text(), QStringLiteral("333333"));
    EXPECT_EQ(p.txtUtilityK32[1]->text(), QStringLiteral("333333"));
    EXPECT_EQ(p.txtUtilityK32[2]->text(), QStringLiteral("444444"));
    EXPECT_EQ(p.txtUtilityK32[3]->text(), QStringLiteral("444444"));
    EXPECT_FALSE(p.chkUtilityK32->isChecked());
    EXPECT_TRUE(p.chkHP[0]->isChecked()) << "the location stays (front), whatever the file says";
    EXPECT_TRUE(p.chkMC[0]->isChecked()) << "normal card mode whatever the file says";
    EXPECT_FALSE(p.chkMC[0]->isEnabled());
    EXPECT_FALSE(p.txtUtilityCardNo->isVisibleTo(&p));
    EXPECT_EQ(p.txtUtilityK32[6]->text(), QStringLiteral("ZoneI"));
    EXPECT_EQ(p.txtUtilityConfig[0]->text(), QStringLiteral("ZoneI"));
    EXPECT_EQ(p.txtCardNoAssignment[1]->text(), QStringLiteral("12121212"));
    EXPECT_EQ(p.txtCardNoAssignment[4]->text(), QString());
    EXPECT_EQ(Status(), AppMsg(41));
    window.Timer4_Timer();
    EXPECT_EQ(Status(), AppMsg(51)) << "the imported codes are judged valid";
}

} // namespace
} // namespace lokmar
