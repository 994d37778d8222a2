/*
 * Drives the main window through its close, restart and firmware-upgrade paths in a temporary
 * program folder and checks what each leaves behind: keys in Restart.ini and Backup/Setting.ini,
 * recorded starts of helper programs, log text and forms still loaded. Each test loads the window
 * with Load, which resets the shared settings and shell state, so flags a test needs are set after
 * it. Questions block inside the call under test, so their answer is queued before that call.
 * Helpers run as separate processes, and their effects are awaited by running the event loop.
 */
#include "ProgramFolderFixture.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ShellState.h"
#include "app/startup/StartFlags.h"
#include "app/window/FormCommunication.h"
#include "core/DebugLog.h"
#include "ui/dialogs/FormConfirmYESNO.h"
#include "ui/forms/FormState.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QKeyEvent>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// A program folder whose starter, service script and firmware tool are stand-ins that record
// how they were called, one line per call: "[arg1][arg2]...".
class ShutdownTest : public test::ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        WriteStub("Restart/Lokmar_Starter");
        WriteStub("services/servicesrun.sh");
        WriteStub("R5_FWUpgradeTools");
        fs::create_directories(folder.path() / "Backup");
        WriteStartFlags(folder.file("Restart/Restart.ini"));
        MarkStartOK(folder.file("Restart/Restart.ini"));
    }
    // The log switch and log folder are process-wide, so they are reset here, while the temporary
    // folder still exists, or the next test would inherit them.
    void TearDown() override {
        appSettings().optEnableLog_Process = 0;
        UseDebugLogFolder(std::string());
        ProgramFolderFixture::TearDown();
    }

    void WriteStub(const std::string& relative) {
        // Each script appends to a file named after itself plus ".calls". A call with START
        // records "[START]", a call without arguments records an empty line, so "\n" means exactly
        // one bare call.
        folder.write(relative, "#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
                               "echo \"$line\" >> \"$0.calls\"\n");
        fs::permissions(folder.path() / relative, fs::perms::owner_all);
    }
    // The recorded calls of a stand-in, once the expected number has arrived.
    std::string Calls(const std::string& relative, int expected) {
        const std::string path = folder.file(relative + ".calls");
        // The count is a minimum, and a timeout after 5 seconds is not reported here: the text is
        // returned as it stands and the caller's comparison fails on it. With 0 expected the wait
        // ends at once, hence the fixed pause below.
        PumpUntil([&] {
            const std::string calls = test::ReadFile(path);
            return std::count(calls.begin(), calls.end(), '\n') >= expected;
        });
        if (expected == 0)
            Pump(300); // a start that should not happen has had its time
        return test::ReadFile(path);
    }

    FormCommunication& Load(const char* liteMode) {
        // The keys must be in Setting.ini before LoadSettings reads them. "1" gives the utility
        // window, "0" the manager, whose load also calls the service script.
        Configure({{"optLiteModeNoDB", liteMode}, {"optShowInSysTray", "0"}});
        LoadSettings();
        shellState() = {};
        return Forms::Default<FormCommunication>();
    }

    // Answers the next Yes/No question by pressing Enter on the given button.
    static void AnswerNext(bool yes) {
        // The timer fires in the event loop of the question itself, so call this directly before
        // the step that asks. If events run earlier, no dialog is loaded yet and the assertion
        // fails.
        QTimer::singleShot(0, [yes] {
            auto* dialog = Forms::IfLoaded<FormConfirmYESNO>();
            ASSERT_NE(dialog, nullptr);
            QWidget* button = yes ? static_cast<QWidget*>(dialog->Command1())
                                  : dialog->findChild<QWidget*>("Command2");
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QApplication::sendEvent(button, &press);
        });
    }

    // Everything the error log holds (it writes into the program folder).
    std::string Logged() const {
        std::string logged;
        // Subfolders are not searched, so text in Restart or services cannot satisfy a search of
        // the log.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file())
                logged += test::ReadFile(entry.path());
        return logged;
    }

    std::string BackupClose() const {
        return ReadIniText("General", "Close", folder.file("Backup/Setting.ini"));
    }
};

TEST_F(ShutdownTest, UtilityCloseAnsweredYesMarksAShutdownAndStartsTheStarter) {
    auto& window = Load("1");
    AnswerNext(true);
    window.ConfirmCloseApplication();
    EXPECT_EQ(Restart("SelfCloseOK"), "0");
    EXPECT_EQ(Restart("StartOK"), "0");
    EXPECT_EQ(Restart("Stage"), "2");
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 1), "\n") << "started once, no arguments";
    EXPECT_EQ(Calls("services/servicesrun.sh", 0), "");
    // SetUp creates the Backup folder without this file, so its presence would mean the utility's
    // close had raised the backup flag.
    EXPECT_FALSE(fs::exists(folder.path() / "Backup/Setting.ini"));
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
}

TEST_F(ShutdownTest, CloseAnsweredNoChangesNothing) {
    auto& window = Load("1");
    // Taken after Load, so that only changes made by the close itself count.
    const std::string before = folder.read("Restart/Restart.ini");
    AnswerNext(false);
    window.ConfirmCloseApplication();
    window.ShutDwonApplication(false); // false never acts
    EXPECT_EQ(folder.read("Restart/Restart.ini"), before);
    EXPECT_EQ(FormState()(FormStateIndex::FormCommunication), FormLoaded);
    EXPECT_NE(Forms::IfLoaded<FormCommunication>(), nullptr);
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 0), "");
}

TEST_F(ShutdownTest, ManagerCloseRaisesTheBackupFlagAndStopsTheWebServer) {
    auto& window = Load("0");
    // The manager's load has started the web server, which no longer runs (a stand-in).
    EXPECT_EQ(Calls("services/servicesrun.sh", 1), "[START]\n");
    window.ShutDwonApplication(true);
    EXPECT_EQ(Restart("Stage"), "2");
    EXPECT_EQ(BackupClose(), "1");
    // The record is cumulative: the START from loading is still in it, so the stop is the second
    // line.
    EXPECT_EQ(Calls("services/servicesrun.sh", 2), "[START]\n[STOP]\n");
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 1), "\n");
}

TEST_F(ShutdownTest, ARestartRequestWritesStageThreeWithoutAsking) {
    auto& window = Load("1");
    // Set after Load, which clears the shell state. No answer is queued, since this path must not
    // ask; stage 3 marks the restart where a plain close writes 2.
    shellState().RestartRequested = true;
    window.ShutDwonApplication(true);
    EXPECT_EQ(Restart("Stage"), "3");
    EXPECT_EQ(Restart("StartOK"), "0");
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 1), "\n");
}

TEST_F(ShutdownTest, ShutdownActsOncePerRunEvenFromNestedConfirmations) {
    auto& window = Load("1");
    // The title-bar close asks; while it asks, the tray's Exit asks again and is answered Yes.
    QTimer::singleShot(0, [&window] {
        // Runs inside the first question's loop. The answer queued here therefore meets the second
        // question, which the tray action opens on top.
        AnswerNext(true);
        window.DoTrayMenuAction(3);
    });
    window.ConfirmCloseApplication();
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
    // Asking for 2 calls makes the wait run its full 5 seconds, giving a wrong second start time
    // to show up; the single "\n" proves there was one.
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 2), "\n");
}

TEST_F(ShutdownTest, AStarterThatCannotStartIsLoggedAndTheProgramStillEnds) {
    fs::remove(folder.path() / "Restart/Lokmar_Starter");
    // Removed before Load, because the manager already calls this script while loading.
    fs::remove(folder.path() / "services/servicesrun.sh");
    auto& window = Load("0");
    UseDebugLogFolder(folder.path().string());
    // LoadSettings replaces all settings with defaults, so logging can be switched on only after
    // Load.
    appSettings().optEnableLog_Process = 1;
    window.ShutDwonApplication(true);
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
    EXPECT_EQ(Restart("Stage"), "2");
    const std::string logged = Logged();
    EXPECT_NE(logged.find("Lokmar_Starter"), std::string::npos) << logged;
    EXPECT_NE(logged.find("servicesrun.sh is missing"), std::string::npos) << logged;
}

TEST_F(ShutdownTest, FirmwareUpgradeStartsTheToolThenShutsDownWithoutRestart) {
    auto& window = Load("1");
    shellState().RestartRequested = false;
    AnswerNext(true);
    window.DocmdUtilityFirmwareUpgrade();
    EXPECT_EQ(Calls("R5_FWUpgradeTools", 1), "\n");
    EXPECT_EQ(Restart("Stage"), "2");
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 1), "\n");
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
}

TEST_F(ShutdownTest, FirmwareUpgradeWithTheToolMissingIsLoggedAndKeepsTheProgramOpen) {
    fs::remove(folder.path() / "R5_FWUpgradeTools");
    auto& window = Load("1");
    UseDebugLogFolder(folder.path().string());
    appSettings().optEnableLog_Process = 1;
    const std::string before = folder.read("Restart/Restart.ini");
    // The question still comes with the tool missing; the failure shows only after Yes.
    AnswerNext(true);
    window.DocmdUtilityFirmwareUpgrade();
    EXPECT_NE(Forms::IfLoaded<FormCommunication>(), nullptr);
    EXPECT_EQ(folder.read("Restart/Restart.ini"), before);
    EXPECT_EQ(Calls("Restart/Lokmar_Starter", 0), "");
    const std::string logged = Logged();
    EXPECT_NE(logged.find("DocmdUtilityFirmwareUpgradeError"), std::string::npos) << logged;
}

TEST_F(ShutdownTest, FirmwareUpgradeIgnoresItsButtonWhileACardEntryIsInvalid) {
    auto& window = Load("1");
    auto* button = qobject_cast<UCtrlQVXButton*>(window.frmUtilityUI->cmdUtilityFirmwareUpgrade);
    ASSERT_NE(button, nullptr);
    button->SetEnabled(true); // as with a handle connected
    window.CardInputError = true;
    bool asked = false;
    // If a question does appear, this closes it so the test fails instead of hanging.
    QTimer::singleShot(0, [&asked] {
        if (auto* dialog = Forms::IfLoaded<FormConfirmYESNO>()) {
            asked = true;
            dialog->close();
        }
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(button, &press);
    // Without a question no event loop has run yet, so the timer needs this pump before its result
    // counts.
    Pump(50);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Calls("R5_FWUpgradeTools", 0), "");
    // With the entry valid again the same key asks.
    window.CardInputError = false;
    // If the key did not ask, this answer would find no dialog when its timer runs, at the latest
    // in TearDown, and fail the test.
    AnswerNext(false);
    QApplication::sendEvent(button, &press);
    EXPECT_NE(Forms::IfLoaded<FormCommunication>(), nullptr);
}

} // namespace
} // namespace lokmar
