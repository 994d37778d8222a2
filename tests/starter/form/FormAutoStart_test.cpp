/*
 * Tests the starter's window against files in a temporary folder, where a Restart.ini and a
 * prepared process tree stand in for the system. Settings go into the ini before MakeForm, then
 * the form is shown, and ticks and button clicks are made by calling the handlers directly.
 * Results are read from the widgets, from the ini and from the list of recorded launches. Further
 * checks measure whether captions fit and controls stay inside their parents, in both window
 * sizes.
 */
#include "starter/form/FormAutoStart.h"

#include "app/shell/WidgetFit.h"
#include "core/Ini.h"
#include "starter/machine/SystemPorts.h"
#include "support/TempFolder.h"
#include "ui/toolkit/Fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace lokmar::starter {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Reports success without starting anything and keeps the path, so a test can run the whole
// relaunch and then look at what would have been started.
class NoLaunch final : public StarterLauncher {
public:
    bool Start(const std::string& program) override {
        started.push_back(program);
        return true;
    }
    std::vector<std::string> started;
};

// Both times stand still: the steady clock stays at its epoch, and the local time gives the stamp
// 2026-12-17 09:30:00 that the close test expects.
class Clock0 final : public Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return {}; }
    LocalDateTime localNow() const override { return {2026, 12, 17, 9, 30, 0, 0, 4}; }
};

// A program folder with the starter's Restart.ini, and a prepared /proc in which the main
// program and one other process run.
class FormAutoStartTest : public ::testing::Test {
protected:
    FormAutoStartTest() {
        // QApplication keeps references to argc and argv, so they have to live as long as it does
        // and cannot be plain locals.
        static int argc = 1;
        static char name[] = "starter-form-test";
        static char* argv[] = {name, nullptr};
        // A process may hold one QApplication, while this constructor runs for every test, so the
        // first test creates it and later ones reuse it.
        if (!QApplication::instance()) {
            new QApplication(argc, argv); // lives for the whole test program
            InstallFontSubstitutions();
            QApplication::setFont(DefaultDialogFont()); // as the starter sets it
        }
        folder_.write("app/Restart/Restart.ini", "[Restart]\nStage=2\nStartOK=0\nSelfCloseOK=0\n"
                                                 "StartDelay=2\n[Monitoring]\nCount=1\n"
                                                 "1=LokmarUtilities\n");
        AddProcess(10, "/usr/sbin/cron");
        AddProcess(20, (folder_ / "app/LokmarUtilities").string());
    }
    void AddProcess(int pid, const std::string& exe) {
        folder_.write("proc/" + std::to_string(pid) + "/status", "PPid:\t1\nUid:\t0\n");
        // A link's target need not exist, and app/LokmarUtilities is never created here; the link
        // text alone gives the process its path. The status file is written first so that the pid
        // folder is there.
        fs::create_symlink(exe, folder_ / "proc" / std::to_string(pid) / "exe");
    }
    void SetDebug(const char* value) { WriteIniValue("Restart", "Debug", value, ini_.path()); }
    std::unique_ptr<FormAutoStart> MakeForm() {
        return std::make_unique<FormAutoStart>(
            StarterMachine::Ports{ini_, processes_, launcher_, clock_}, folder_ / "app/Restart");
    }

    // Declared first because ini_ and processes_ are built from its paths, and members are
    // initialised in the order of declaration.
    TempFolder folder_;
    RestartIniFile ini_{folder_.file("app/Restart/Restart.ini")};
    ProcProcesses processes_{folder_ / "proc"};
    NoLaunch launcher_;
    Clock0 clock_;
};

TEST_F(FormAutoStartTest, ShowsTheStageCaptionAndTheTickCounter) {
    SetDebug("0");
    auto form = MakeForm();
    form->show();
    EXPECT_EQ(form->windowTitle(), "Shutdown");
    EXPECT_EQ(form->Label1->text(), "Shutting down Vorlane...");
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_EQ(form->Timer2->interval(), 1000);
    EXPECT_FALSE(form->Frame1->isVisible());
    EXPECT_EQ(form->size(), QSize(496, 97));

    // The handler is called directly instead of waiting a second for the timer, so the counter is
    // exactly 1 afterwards.
    form->Timer2_Timer();
    EXPECT_EQ(form->Label1->text(), "Shutting down Vorlane...1");
    // The main program is still listed in the prepared /proc: it is asked to end (refused
    // there, so it stays), and the starter keeps trying.
    EXPECT_EQ(ReadIniText("Restart", "Ready", ini_.path()), "1");
    // The longest stage text with a large counter still fits its label.
    const QString longest = QStringLiteral("Shutting down Vorlane...99999");
    // At one tick a second, 99999 stands for more than 27 hours of waiting.
    EXPECT_LE(QFontMetrics(form->Label1->font()).horizontalAdvance(longest), form->Label1->width());
}

TEST_F(FormAutoStartTest, DebugOneShowsTheProcessListsAndMatchesTheMainProgram) {
    SetDebug("1");
    auto form = MakeForm();
    form->show();
    EXPECT_TRUE(form->Frame1->isVisible());
    EXPECT_EQ(form->size(), QSize(561, 360));
    // Count=1 in the ini gives one monitored row, and its -1 means that no process has been
    // matched yet.
    EXPECT_EQ(form->List2->count(), 1);
    EXPECT_EQ(form->List3->item(0)->text(), "-1");

    form->Command1_Click();
    ASSERT_EQ(form->List1->count(), 2);
    EXPECT_EQ(form->List1->item(0)->text(), "/usr/sbin/cron");
    // The refresh matched the monitored path with the prepared process 20, replacing the -1.
    EXPECT_EQ(form->List3->item(0)->text(), "20");
    EXPECT_EQ(form->Frame1->title(), "Process (OS: Linux)");
    EXPECT_EQ(form->Text1->text(), "/usr/sbin/cron");
    // The refresh left the first row selected; changing the row in the widget has to carry the new
    // selection through to Text2.
    form->List1->setCurrentRow(1);
    EXPECT_EQ(form->Text2->text(), "20");
    // Every caption fits its control.
    for (auto* button : form->findChildren<QPushButton*>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    for (auto* label : form->Frame1->findChildren<QLabel*>())
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
}

TEST_F(FormAutoStartTest, CloseUnloadsOnceStampingAndRelaunchingInARestart) {
    // Replaces the fixture's stage 2, a shutdown, in which unloading starts nothing.
    WriteIniValue("Restart", "Stage", "3", ini_.path());
    auto form = MakeForm();
    form->show();
    form->Command4_Click();
    // Command4_Click has already unloaded the form, so this second close must add neither a launch
    // nor a stamp. Loading stamped key 1 and unloading key 2, which leaves key 3 empty.
    form->close();
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(launcher_.started,
              std::vector<std::string>{(folder_ / "app/LokmarUtilities").string()});
    EXPECT_EQ(ReadIniText("StartQVX", "2", ini_.path()), "2026-12-17 09:30:00");
    EXPECT_EQ(ReadIniText("StartQVX", "3", ini_.path()), "");
}

TEST_F(FormAutoStartTest, EveryCaptionFitsAndEveryControlLiesInsideItsParent) {
    for (const char* debug : {"0", "1"}) {
        SetDebug(debug);
        auto form = MakeForm();
        form->show();
        // Fills the process lists first, so the layout is measured with content in it.
        form->Command1_Click();
        const std::vector<std::string> faults = test::LayoutFaults(*form);
        std::string report;
        for (const std::string& fault : faults)
            report += "\n  " + fault;
        // The faults are joined into one message, so a single run names them all together with the
        // Debug value that showed them.
        EXPECT_TRUE(faults.empty()) << "Debug=" << debug << ":" << report;
    }
}

} // namespace
} // namespace lokmar::starter
