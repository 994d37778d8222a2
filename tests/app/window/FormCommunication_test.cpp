/*
 * Loads the main window under chosen settings and checks what the user, the tray and the link
 * layer would see of it. Load() applies the settings, clears the shared shell state and creates
 * the form; the tests then trigger menu items, clicks, timers or signals and read the window, the
 * ini files and the recorded tray calls. The setting optLiteModeNoDB selects the identity: 1 gives
 * the utility with its panel, 0 the manager, which normally stays hidden. Forms, FormState and
 * shellState are global, so a test that loads twice has to unload the forms, pump events and reset
 * FormState in between.
 */
#include "LeftClick.h"
#include "ProgramFolderFixture.h"
#include "app/manager/FormCheckHandle.h"
#include "app/manager/FormDBControl.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ProgramClose.h"
#include "app/shell/ShellState.h"
#include "app/shell/TerminationSignals.h"
#include "app/startup/StartFlags.h"
#include "app/window/DebugFramePanel.h"
#include "app/window/FormCommunication.h"
#include "link/discovery/PortDiscovery.h"
#include "ui/forms/FormState.h"
#include "ui/systray/frmSysTray.h"
#include "ui/toolkit/UCTitleBar.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <csignal>

namespace lokmar {
namespace {

// Replaces the desktop's tray with a recording backend, so that balloons, menus and removal can be
// checked as text.
class MainWindowTest : public test::ProgramFolderFixture {
protected:
    // Shared with the backend, so the calls can still be read after the window and its tray are
    // gone. Null until a load creates a backend.
    std::shared_ptr<QStringList> trayCalls;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        // Has to be in place before Load(), because the tray is created during the load.
        SysTrayBackendFactory() = [this] {
            auto backend = std::make_unique<RecordingSysTrayBackend>();
            // The list is taken before the backend's ownership passes to the caller.
            trayCalls = backend->calls();
            return backend;
        };
    }

    // Settings must be in place before LoadSettings reads them, and the shell state is cleared
    // before the form starts to use it. The reference belongs to the form collection and must not
    // be used once the window has been closed or unloaded.
    FormCommunication& Load(const std::map<std::string, std::string>& application,
                            const std::map<std::string, std::string>& debug = {}) {
        Configure(application, debug);
        LoadSettings();
        shellState() = {};
        return Forms::Default<FormCommunication>();
    }

    // Keys in menu order, taken from each action's data and not from its caption, which carries an
    // access key mark as in "&Open".
    static QStringList MenuKeys(const frmSysTray& tray) {
        QStringList keys;
        for (int i = 0; i < tray.menuItemCount(); ++i)
            keys << tray.mnuSysTray(i)->data().toString();
        return keys;
    }
};

TEST_F(MainWindowTest, UtilityLoadWiresTheTrayAndMarksTheStart) {
    // Starts at 0, so the 1 read further down can only come from the load.
    WriteIniValue("Restart", "StartOK", "0", folder.file("Restart/Restart.ini"));
    // The interval and the balloon time are chosen per test so that they can be recognised below:
    // 7000 in Timer1 and 4000 as the last part of the recorded balloon call.
    auto& window = Load({{"optLiteModeNoDB", "1"},
                         {"optShowInSysTray", "1"},
                         {"optScanCOMInterval", "7000"},
                         {"optSysIconTipsTimeOut", "4000"}});
    ASSERT_NE(window.m_frmSysTray, nullptr);
    const frmSysTray& tray = *window.m_frmSysTray;
    EXPECT_EQ(MenuKeys(tray), (QStringList{"Open", "Exit"}));
    EXPECT_EQ(tray.DefaultMenuIndex(), 0);
    const QString name =
        QString::fromStdString(appIdentity().AppDisplayName + " " + appIdentity().AppModelCode);
    EXPECT_EQ(tray.ToolTip(), name);
    // The message text holds a placeholder that the program fills with its display name and model
    // code; the expected text is built the same way.
    const QString balloon = QString::fromStdString(AppMsg(25)).replace("[AppDisplayName]", name);
    EXPECT_TRUE(trayCalls->contains(QStringLiteral("ShowBalloon||%1|1|4000").arg(balloon)))
        << trayCalls->join('\n').toStdString();
    EXPECT_EQ(Restart("StartOK"), "1");
    EXPECT_NE(Forms::IfLoaded<FormCheckHandle>(), nullptr);
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_EQ(window.Timer1->interval(), 7000);
    EXPECT_EQ(shellState().words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    // The panel opens in the models 9-11 layout until a handle's field 01 arrives.
    EXPECT_FALSE(window.frmUtilityUI->frmUtilityK32[2]->isHidden());
    EXPECT_TRUE(window.frmUtilityUI->frmUtilityUIv2->isHidden());
    EXPECT_NE(Forms::IfLoaded<FormDBControl>(), nullptr);
    EXPECT_TRUE(Forms::IfLoaded<FormDBControl>()->isHidden());
    EXPECT_TRUE(window.Timer2->isActive());
    // The panel starts locked and empty.
    EXPECT_FALSE(window.frmUtilityUI->cmdUtilityApply->isEnabled());
    EXPECT_FALSE(window.frmUtilityUI->isHidden());
    // Hidden by the tray set-up; the start-up form shows it once the load has returned.
    EXPECT_TRUE(window.isHidden());
}

TEST_F(MainWindowTest, DebugViewSettingAddsItsMenuItemFirstAndOpenStaysDefault) {
    auto& window =
        Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "1"}}, {{"optEnableDEBUG_view", "1"}});
    ASSERT_NE(window.m_frmSysTray, nullptr);
    EXPECT_EQ(MenuKeys(*window.m_frmSysTray), (QStringList{"Debug View", "Open", "Exit"}));
    // The default item follows Open and not a fixed position: with Debug View in front, its index
    // moves from 0 to 1.
    EXPECT_EQ(window.m_frmSysTray->DefaultMenuIndex(), 1);
    EXPECT_FALSE(window.isHidden()); // the debug setting shows the window at the end of the load
}

TEST_F(MainWindowTest, ManagerOpenAsksForTheBrowserAndStaysHidden) {
    auto& window = Load({{"optLiteModeNoDB", "0"}, {"optShowInSysTray", "1"}});
    ASSERT_NE(window.m_frmSysTray, nullptr);
    EXPECT_TRUE(window.frmUtilityUI->isHidden());
    window.m_frmSysTray->mnuSysTray(0)->trigger(); // "&Open"
    // For the manager, Open leaves a request in the cache file instead of showing the main window.
    EXPECT_EQ(ReadIniValue("UI", "OpenBrowserNow", folder.file("temp/cache.ini")), "1");
    EXPECT_TRUE(window.isHidden());
}

TEST_F(MainWindowTest, UtilityOpenShowsTheWindowAndRightClickPopsTheMenu) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "1"}});
    window.m_frmSysTray->Notify(0x204); // right button down
    EXPECT_TRUE(trayCalls->contains("PopupMenu"));
    window.m_frmSysTray->Notify(0x201); // a left button does nothing
    // Still the one entry from the right button, so the left button added none.
    EXPECT_EQ(trayCalls->count("PopupMenu"), 1);
    window.m_frmSysTray->mnuSysTray(0)->trigger();
    EXPECT_FALSE(window.isHidden());
    window.MinimizeWindow(); // with the tray on, minimising hides
    EXPECT_TRUE(window.isHidden());
}

TEST_F(MainWindowTest, DesktopWithoutTrayMinimisesAndHidesNothingUntilATrayAppears) {
    std::shared_ptr<bool> trayRuns;
    // Replaces the fixture's factory with a backend that starts without a notification area. Its
    // availability is a shared flag, which the test switches on later to make one appear.
    SysTrayBackendFactory() = [this, &trayRuns] {
        auto backend = std::make_unique<RecordingSysTrayBackend>(true, false);
        trayCalls = backend->calls();
        trayRuns = backend->availability();
        return backend;
    };
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "1"}});
    ASSERT_NE(window.m_frmSysTray, nullptr);
    // Nothing hid the window into the missing tray; the balloon still shows.
    window.show();
    // filter() matches part of an entry, which is needed because the recorded call also carries
    // the balloon's text and numbers.
    EXPECT_TRUE(trayCalls->filter("ShowBalloon").size() == 1)
        << trayCalls->join('\n').toStdString();
    window.MinimizeWindow();
    EXPECT_FALSE(window.isHidden());
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    // Clears the minimised state, so the next step starts from an ordinary shown window.
    window.showNormal();
    // A notification area appears: from now on minimising hides into it, and Open brings back.
    *trayRuns = true;
    window.MinimizeWindow();
    EXPECT_TRUE(window.isHidden());
    window.m_frmSysTray->mnuSysTray(0)->trigger(); // "&Open"
    EXPECT_FALSE(window.isHidden());
}

TEST_F(MainWindowTest, WithoutAnySerialPortTheScanSaysSoInsteadOfStartingComponents) {
    // A link to an unplugged adapter: no port is listed and the fallback numbering is off.
    std::filesystem::create_directories(folder.path() / "dosdevices");
    // The link's target is not created, so com3 exists as a name but leads to no device.
    std::filesystem::create_symlink(folder.path() / "unplugged",
                                    folder.path() / "dosdevices" / "com3");
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}});
    EXPECT_EQ(window.frmUtilityUI->labUtility[16]->text().trimmed(), "Starting components...");
    // Calls the timer's handler directly instead of waiting for the interval. Its result of true
    // means the scan continues, so a port plugged in later can still be found.
    EXPECT_TRUE(window.portDiscovery().Timer1_Timer()) << "the scan timer goes on looking";
    EXPECT_EQ(window.frmUtilityUI->labUtility[16]->text(), QString::fromStdString(AppMsg(82)));
    // Checks the wording too, since comparing the label with AppMsg(82) alone would pass with any
    // text.
    EXPECT_EQ(AppMsg(82), "No serial port found.");
}

TEST_F(MainWindowTest, ManagerWithoutTrayRunsWithoutAnyVisibleWindow) {
    auto& window = Load({{"optLiteModeNoDB", "0"}, {"optShowInSysTray", "0"}});
    EXPECT_EQ(window.m_frmSysTray, nullptr);
    EXPECT_TRUE(window.isHidden());
    // The design width is in twips: at 15 twips per pixel, 5565 gives 371 pixels.
    EXPECT_EQ(window.width(), 5565 / appSettings().Screen_TwipsPerPixelX);
}

TEST_F(MainWindowTest, ServiceButtonPausesAndResumesBothLinkTimers) {
    auto& window = Load({{"optLiteModeNoDB", "1"}});
    // Started by hand so that the pause has two running timers to stop, whatever the load left.
    window.Timer2->start();
    window.ToggleServiceMode();
    EXPECT_TRUE(window.ServicePaused);
    EXPECT_FALSE(window.Timer1->isActive());
    EXPECT_FALSE(window.Timer2->isActive());
    EXPECT_EQ(window.text("cmdService"), "Start");
    window.ToggleServiceMode();
    EXPECT_FALSE(window.ServicePaused);
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_TRUE(window.Timer2->isActive());
    EXPECT_EQ(window.text("cmdService"), "Cancel");
}

TEST_F(MainWindowTest, ClearUtilityDataDropsEveryQueuedFrame) {
    auto& window = Load({{"optLiteModeNoDB", "1"}});
    // The test pumps no events between here and the size check, so no timer can take a frame out
    // of the queue.
    window.SendDirectCmd("<11><02>710100<03><0D><0A>", "400");
    window.SendDirectCmd("<11><02>710101<03><0D><0A>", "400");
    ASSERT_EQ(window.List2().size(), 2u);
    window.EnableUIInputs(true);
    EXPECT_TRUE(window.Timer4->isActive());
    // Any value other than the 1 expected below would do; it shows that clearing really resets the
    // state.
    window.fieldStates.ZoneState = 2;
    window.ClearUtilityData();
    EXPECT_TRUE(window.List2().empty());
    EXPECT_FALSE(window.Timer4->isActive());
    EXPECT_EQ(window.fieldStates.ZoneState, 1);
    EXPECT_EQ(window.text("labUtilityHandleID"), "Disconnected");
}

TEST_F(MainWindowTest, LinkReachesControlsAndTimersByName) {
    auto& window = Load({{"optLiteModeNoDB", "1"}});
    // Goes through the interface the link layer uses, where controls and timers are reached by
    // name alone.
    MainWindowControls& link = window;
    // A CR LF pair arrives in the label as a single line feed.
    link.setText("labUtility(18)", "one\r\ntwo");
    EXPECT_EQ(window.frmUtilityUI->labUtility[18]->text(), "one\ntwo");
    link.setText("txtCardNoAssignment(3)", "0000ABCD");
    EXPECT_EQ(link.text("txtCardNoAssignment(3)"), "0000ABCD");
    // For a group box the text is its title.
    link.setText("frmUtilityMotorMode", "Handle Information");
    EXPECT_EQ(window.frmUtilityUI->frmUtilityMotorMode->title(), "Handle Information");
    link.setValue("chkHP(1)", 1);
    EXPECT_EQ(link.value("chkHP(0)"), 0); // the pair's own click handling ran
    // Enabling a timer by name starts it, and disabling it stops it.
    link.setEnabled("Timer3", true);
    EXPECT_TRUE(link.isEnabled("Timer3"));
    link.setEnabled("Timer3", false);
    EXPECT_FALSE(window.Timer3->isActive());
    link.setText("cmdEditMode", "Complete");
    EXPECT_EQ(link.text("cmdEditMode"), "Complete");
    link.setText("noSuchControl", "ignored"); // unknown names change nothing
    EXPECT_EQ(link.text("noSuchControl"), "");
}

TEST_F(MainWindowTest, SystemCloseUnloadsEveryFormAndWritesNoShutdownMarks) {
    // Puts the start marks in place, so the checks below can show that closing leaves StartOK and
    // Stage at 1 and SelfCloseOK at 0.
    WriteStartFlags(folder.file("Restart/Restart.ini"));
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "1"}});
    window.Timer2->start();
    // Turns null when the window is deleted, which a plain reference could not tell.
    QPointer<FormCommunication> guard(&window);
    window.close();
    EXPECT_EQ(FormState()(FormStateIndex::FormCommunication), FormUnloaded);
    EXPECT_EQ(FormState()(FormStateIndex::FormCheckHandle), FormUnloaded);
    EXPECT_EQ(Forms::collection().count(), 0);
    EXPECT_TRUE(trayCalls->contains("Delete"));
    EXPECT_EQ(Restart("StartOK"), "1");
    EXPECT_EQ(Restart("Stage"), "1");
    EXPECT_EQ(Restart("SelfCloseOK"), "0");
    // Lets the event loop run, so that a delete put off until after the close can take place.
    Pump(20);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(MainWindowTest, AClosedMainWindowNeverComesBackInTheSameRun) {
    Load({{"optLiteModeNoDB", "1"}}).close();
    Pump(20);
    // Set back to 0 after the first run, so a second start that got through would show as 1.
    WriteIniValue("Restart", "StartOK", "0", folder.file("Restart/Restart.ini"));
    // FormState is left as the close set it, unlike in the tests that clear it to load again. The
    // new window therefore unloads itself once events run, without marking a start.
    Forms::Default<FormCommunication>();
    EXPECT_TRUE(PumpUntil([] { return Forms::IfLoaded<FormCommunication>() == nullptr; }));
    EXPECT_EQ(Restart("StartOK"), "0");
}

TEST_F(MainWindowTest, TerminationSignalClosesThroughTheWindowsClose) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "1"}});
    window.Timer2->start();
    // Must exist before the signal is raised; SIGTERM's default action would end the test process.
    TerminationSignals termination([](int) { CloseProgramOnRequest(); });
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The close is awaited by pumping events, as it need not be finished when raise() returns.
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
    EXPECT_EQ(FormState()(FormStateIndex::FormCommunication), FormUnloaded);
    EXPECT_EQ(FormState()(FormStateIndex::FormCheckHandle), FormUnloaded);
    EXPECT_TRUE(trayCalls->contains("Delete"));
    EXPECT_EQ(Restart("StartOK"), "1");
}

TEST_F(MainWindowTest, TerminationSignalEndsAnOpenMessageBoxFirst) {
    auto& window = Load({{"optLiteModeNoDB", "1"}});
    TerminationSignals termination([](int) { CloseProgramOnRequest(); });
    // Scheduled before the dialog opens, because ShowYesNo blocks; the timer fires inside the
    // dialog's own event loop.
    QTimer::singleShot(50, [] { ::raise(SIGINT); });
    window.ShowYesNo("Close", "Really?"); // returns once the signal has closed the dialog
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
}

TEST_F(MainWindowTest, InitialisationModeListsTheModelsAndFollowsThemInTheBufferView) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optIntializationMode", "1"}});
    auto* models = window.frmUtilityUI->cmbModelList;
    EXPECT_FALSE(window.frmUtilityUI->frmInitialization->isHidden());
    // Position 1 is selected below, so at least two models are needed.
    ASSERT_GE(models->count(), 2);
    EXPECT_TRUE(models->itemText(0).contains(") "));
    models->setCurrentIndex(1);
    auto* bufferView = Forms::IfLoaded<FormDBControl>();
    ASSERT_NE(bufferView, nullptr);
    // A second combo box with the same name as the panel's, found inside the buffer view. It has
    // to follow the panel's selection in both position and text.
    auto* bufferModels = bufferView->findChild<QComboBox*>("cmbModelList");
    ASSERT_NE(bufferModels, nullptr);
    EXPECT_EQ(bufferModels->currentIndex(), 1);
    EXPECT_EQ(bufferModels->currentText(), models->currentText());
}

using test::LeftClick;

TEST_F(MainWindowTest, InitializationNowQueuesTheFactoryFramesIntoTheWindowsQueue) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optIntializationMode", "1"}});
    window.Timer2->stop(); // the frames stay in the queue where the test can read them
    ASSERT_TRUE(window.List2().empty());
    LeftClick(window.frmUtilityUI->cmdInitialization);
    ASSERT_FALSE(window.List2().empty()) << "nothing reached the main window's queue";
    EXPECT_EQ(shellState().words.progress.ApplyInProgress, 1);
    // The count kept for the progress has to equal the number of frames queued, with nothing else
    // in the queue, which was empty before the click.
    EXPECT_EQ(static_cast<std::size_t>(shellState().words.progress.ApplyCmdCount),
              window.List2().size());
    EXPECT_NE(window.List2().items().back().find("510136"), std::string::npos)
        << window.List2().items().back();
}

TEST_F(MainWindowTest, DebugViewSettingOpensTheDebugFrameInsideTheWindow) {
    // The manager's window is only 2070 twips high; the frame sits below 2040 twips.
    auto& window =
        Load({{"optLiteModeNoDB", "0"}, {"optShowInSysTray", "0"}}, {{"optEnableDEBUG_view", "1"}});
    ASSERT_FALSE(window.isHidden());
    ASSERT_FALSE(window.frmDEBUG->isHidden());
    // At 15 twips per pixel the undebugged window would be 138 pixels high and the frame would
    // begin at pixel 136, so the window has to grow to hold it.
    EXPECT_TRUE(window.rect().contains(window.frmDEBUG->geometry()))
        << "window " << window.width() << "x" << window.height() << ", frame at "
        << window.frmDEBUG->y() << " height " << window.frmDEBUG->height();
    // The traffic list spans the window, inside its frame, which spans the window too.
    EXPECT_EQ(window.frmDEBUG->width(), window.width());
    // The list keeps the same margin on the right as on the left, hence twice its x.
    EXPECT_EQ(window.List1->width(), window.width() - 2 * window.List1->x());
    EXPECT_TRUE(window.frmUtilityUI->isHidden()); // the panel keeps its visibility
}

TEST_F(MainWindowTest, TitleBarShowsTheIdentitysNameInBothIdentities) {
    for (const char* lite : {"1", "0"}) {
        SCOPED_TRACE(lite);
        auto& window = Load({{"optLiteModeNoDB", lite}, {"optShowInSysTray", "0"}});
        // Ten blanks separate the name from the model code, in the title bar and in the window
        // title alike.
        const QString title = QString::fromStdString(appIdentity().AppDisplayName) +
                              QString(10, ' ') + QString::fromStdString(appIdentity().AppModelCode);
        auto* bar = window.findChild<UCTitleBar*>(QStringLiteral("FormTopBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Caption().toStdString(), title.toStdString());
        EXPECT_EQ(window.windowTitle().toStdString(), title.toStdString());
        // Makes room for the other identity: unload the forms, let pending deletes run, then clear
        // FormState, without which a closed main window does not come back. The window and bar
        // references are dead from here on.
        UnloadOtherForms(QString());
        Pump(20);
        FormState() = {};
    }
}

TEST_F(MainWindowTest, UtilityPanelIsNotCoveredByTheManagersStatusFrame) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}});
    // childAt() passes over hidden widgets, so the window has to be shown before the points are
    // probed.
    window.show();
    auto* frame1 = window.findChild<QWidget*>(QStringLiteral("Frame1"));
    ASSERT_NE(frame1, nullptr);
    // Every point of the status frame belongs to the panel as far as the user can see or click.
    const QRect area = frame1->geometry();
    // Three points along the diagonal stand for the frame's area. The last is moved in by one
    // pixel to stay off the edge.
    for (const QPoint at : {area.topLeft(), area.center(), area.bottomRight() - QPoint(1, 1)}) {
        QWidget* hit = window.childAt(at);
        ASSERT_NE(hit, nullptr);
        EXPECT_FALSE(hit == frame1 || frame1->isAncestorOf(hit))
            << hit->objectName().toStdString() << " at " << at.x() << "," << at.y();
    }
    auto* model = window.frmUtilityUI->labUtility[1];
    QWidget* atModel = window.childAt(model->mapTo(&window, model->rect().center()));
    EXPECT_EQ(atModel, model);
    // Nor does it show through: the window looks the same there with the frame gone.
    const QImage withFrame = window.grab(area).toImage();
    frame1->hide();
    EXPECT_EQ(window.grab(area).toImage(), withFrame);
}

TEST_F(MainWindowTest, ServiceAndBufferViewButtonsSitOnThePanelAndAct) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}},
                        {{"optEnableUtilityDEBUG", "1"}});
    window.show();
    const int tx = appSettings().Screen_TwipsPerPixelX;
    const int ty = appSettings().Screen_TwipsPerPixelY;
    struct Place {
        const char* name;
        int left;
    };
    for (const Place& p : {Place{"cmdBufferView", 4200}, Place{"cmdServiceView", 5760}}) {
        SCOPED_TRACE(p.name);
        auto* button = window.frmUtilityUI->findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), window.frmUtilityUI);
        EXPECT_FALSE(button->isHidden());
        // Twips become pixels by integer division: at 15 per pixel the buttons sit at x 280 and
        // 384, both at y 48.
        EXPECT_EQ(button->pos(), QPoint(p.left / tx, 720 / ty));
        // Nothing of the window lies over it.
        const QRect inside = button->rect().adjusted(1, 1, -1, -1);
        for (const QPoint at : {inside.topLeft(), inside.center(), inside.bottomRight()}) {
            QWidget* hit = window.childAt(button->mapTo(&window, at));
            // A child of the button also counts as the button; a null hit fails both conditions.
            EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
                << (hit ? hit->objectName().toStdString() : "nothing") << " at " << at.x() << ","
                << at.y();
        }
    }
    // Hidden first, so that its appearance below is the work of the click.
    Forms::IfLoaded<FormDBControl>()->hide();
    LeftClick(window.frmUtilityUI->findChild<QWidget*>("cmdBufferView"));
    EXPECT_FALSE(Forms::IfLoaded<FormDBControl>()->isHidden());
    // Clicked last because it hides the panel on which both buttons sit.
    LeftClick(window.frmUtilityUI->findChild<QWidget*>("cmdServiceView"));
    EXPECT_FALSE(window.frmDEBUG->isHidden());
    EXPECT_TRUE(window.frmUtilityUI->isHidden());
}

TEST_F(MainWindowTest, ServiceAndBufferViewButtonsStayHiddenWithoutTheSetting) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}},
                        {{"optEnableUtilityDEBUG", "0"}});
    // The buttons still exist without the setting, so they are looked up by name and checked for
    // being hidden.
    for (const char* name : {"cmdBufferView", "cmdServiceView"})
        EXPECT_TRUE(window.frmUtilityUI->findChild<QWidget*>(name)->isHidden()) << name;
}

TEST_F(MainWindowTest, NoDoorSensorLayoutMovesByTwipsOfTheScreen) {
    // Not the usual 15 twips per pixel, so a layout in fixed pixels shows.
    const auto designed = [this](const char* doorSensor) {
        auto& window = Load({{"optLiteModeNoDB", "1"},
                             {"optShowInSysTray", "0"},
                             {"optDoorSensor", doorSensor},
                             {"Screen_TwipsPerPixelY", "10"}});
        const auto* panel = window.frmUtilityUI;
        // Copied as plain numbers, because the panel is gone after the unload.
        const std::array<int, 3> place{panel->frmUtilityUIv2->height(),
                                       panel->frmUtilituMasterMode->y(), panel->Frame4->y()};
        UnloadOtherForms(QString());
        Pump(20);
        FormState() = {};
        return place;
    };
    const auto withSensor = designed("1");
    const auto without = designed("0");
    // At 10 twips per pixel, 2035 gives 203 pixels by integer division; at 15 it would be 135.
    EXPECT_EQ(without[0], 2035 / 10);
    // Without the sensor these parts move up, one by 96 pixels and the other by 43. A layout fixed
    // for 15 twips per pixel would give 64 and 28 and fail.
    EXPECT_EQ(withSensor[1] - without[1], 960 / 10);
    EXPECT_EQ(withSensor[2] - without[2], 430 / 10);
}

TEST_F(MainWindowTest, TitleBarLaysOutItsTitleAndCloseImageAcrossTheWindow) {
    auto& window = Load({{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}});
    window.show();
    // Gives the resize events time to arrive, since the bar's parts are placed to the window's
    // width.
    Pump(20);
    auto* bar = window.findChild<UCTitleBar*>(QStringLiteral("FormTopBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), window.width());
    const auto* title = bar->findChild<QLabel*>(QStringLiteral("labFormTitle"));
    const auto* close = bar->findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    // 120 twips from the left edge, which is 8 pixels at 15 twips per pixel.
    EXPECT_EQ(title->x(), 120 / appSettings().Screen_TwipsPerPixelX);
    EXPECT_EQ(close->x() + close->width(), bar->width()); // under the window's own buttons
}

} // namespace
} // namespace lokmar
