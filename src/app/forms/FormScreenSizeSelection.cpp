#include "app/forms/FormScreenSizeSelection.h"

#include "app/forms/ControlNames.h"
#include "app/forms/FormCommunication.h"
#include "app/forms/PictureButtonFactory.h"
#include "app/shell/MessageBox.h"
#include "app/shell/ProgramClose.h"
#include "app/shell/ShellState.h"
#include "app/startup/InstanceLock.h"
#include "app/startup/ScreenFit.h"
#include "app/startup/SettingsFileCheck.h"
#include "app/startup/StartFlags.h"
#include "app/startup/StartupPaths.h"
#include "app/startup/TableCheck.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/SettingsLoaders.h"
#include "db/DBConnectFile.h"
#include "platform/ProgramFolder.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <memory>

namespace lokmar {

namespace {

constexpr int kStartupFormHeightTwips = 2535;
constexpr int kSetupPageHeightTwips = 4000;
constexpr int kSplashLeftTopTwips = 120;

// Held for the whole run, long after the start-up form is gone.
std::unique_ptr<InstanceLock>& ProgramInstanceLock() {
    static std::unique_ptr<InstanceLock> lock;
    return lock;
}

// Twips per pixel of the screen the program starts on.
DisplayTwips ScreenTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return {};
    return {static_cast<int>(std::lround(1440.0 / screen->logicalDotsPerInchX())),
            static_cast<int>(std::lround(1440.0 / screen->logicalDotsPerInchY()))};
}

int Pixels(int twips) {
    return TwipsToPixels(twips, appSettings().Screen_TwipsPerPixelY);
}

} // namespace

std::string& StartupProgramFolder() {
    static std::string folder = executableFolder().string();
    return folder;
}

FormScreenSizeSelection::FormScreenSizeSelection()
    : Form(FormStateIndex::FormScreenSizeSelection), programFolder_(StartupProgramFolder()) {
    setObjectName(QStringLiteral("FormScreenSizeSelection"));
    setWindowTitle(tr("Starting..."));
    resize(420, Pixels(kStartupFormHeightTwips));
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(0, 0, 400, 120);
    Label2 = new QLabel(tr("Starting..."), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(Frame2->rect());
    Frame5 = new QGroupBox(tr("Database"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->setGeometry(8, 8, 400, 180);
    Frame5->hide();
    Command1 = MakePictureButton(this, QStringLiteral("Command1"), tr("OK"), 0);
    Command2 = MakePictureButton(this, QStringLiteral("Command2"), tr("Cancel"), 0);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command1->hide();
    Command2->hide();
    Form_Load();
}

void FormScreenSizeSelection::Form_Load() {
    ProgramInstanceLock() =
        std::make_unique<InstanceLock>(programFolder_ + "/temp/" + kInstanceLockFileName);
    if (ProgramInstanceLock()->AnotherInstanceRuns()) {
        // A second start only leaves a note for the running program and ends.
        secondInstance_ = true;
        ProgramInstanceLock().reset();
        // Started from a terminal, the user must learn why no window opens.
        std::cerr << "LokmarUtilities already runs in this folder (" << programFolder_
                  << "); this start only asked it to open its web application and ends."
                  << std::endl;
        MarkOpenBrowserNow(programFolder_ + "/temp/cache.ini");
        QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
        return;
    }
    FormState()(FormStateIndex::FormCommunication) = FormLoaded;
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormLoaded;
    RunStartup();
}

void FormScreenSizeSelection::RunStartup() {
    AppPaths& paths = appPaths();
    paths = AppPathsFor(programFolder_);
    CreateDataFolders(paths.AppPath);
    UseDebugLogFolder(paths.AppPath);
    if (const auto problem = SettingsFileProblem(paths.SettingIniPath)) {
        RefuseStart(*problem);
        return;
    }
    LoadLogOptions();
    LoadApplicationSettings(ScreenTwips());
    WriteStartFlags(paths.RestartIniPath);

    Frame2->move(Pixels(kSplashLeftTopTwips), Pixels(kSplashLeftTopTwips));
    Frame2->hide();
    // The manager's database settings must be in memory before anything reaches the database:
    // the clean-up after the first connect can run before the buffer view loads them.
    if (appSettings().optLiteModeNoDB != 1)
        ReadFromDBConnect("PostgreSQL");
    ShellState& shell = shellState();
    logCounters() = {};
    shell.link = LinkSettings::FromProgramSettings();
    shell.words.panel.BufferViewUpdate = true;
    // The heartbeat setting is only the start value of the link's own interval.
    shell.words.link.LoopCmdInterval = 400;
    ApplyIdentityDecision();
    ContinueStartup();
}

void FormScreenSizeSelection::RefuseStart(const std::string& problem) {
    std::cerr << "LokmarUtilities: " << problem << std::endl;
    SetProgramExitStatus(kExitSettingsUnusable);
    ShowMessageBox(QString::fromStdString(problem));
    // The last form goes, so the program ends; Restart.ini is not touched.
    QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
}

void FormScreenSizeSelection::ApplyIdentityDecision() {
    AppSettings& settings = appSettings();
    decision_ = DecideStartupRoute(settings.optLiteModeNoDB, settings.optFirstTimeStart, [] {
        return CheckRequiredTablesForSection("DB", appPaths().DBConnectIniPath);
    });
    settings.optFirstTimeStart = decision_.optFirstTimeStart;
    switch (decision_.route) {
    case StartupRoute::MainWindow:
        SetHeightTwips(kStartupFormHeightTwips);
        setWindowTitle(QString::fromStdString(AppMsg(decision_.captionMessage)));
        break;
    case StartupRoute::TablesMissing:
        // Until the setup page exists there is nothing to mend the database with: the start
        // ends once the user has read this (ContinueStartup).
        ShowMessageBox(QString::fromStdString(AppMsg(2)));
        break;
    case StartupRoute::SetupPage:
        ShowSetupPageLayout(decision_.captionMessage);
        break;
    }
}

void FormScreenSizeSelection::ShowSetupPageLayout(int captionMessage) {
    SetHeightTwips(kSetupPageHeightTwips);
    Frame5->move(Frame5->x(), Pixels(kSplashLeftTopTwips));
    Frame5->show();
    const int buttonsTop = Frame5->y() + Frame5->height() + Pixels(105);
    Command1->move(Frame5->x() + Frame5->width() - 2 * Command1->width() - 8, buttonsTop);
    Command2->move(Frame5->x() + Frame5->width() - Command2->width(), buttonsTop);
    Command1->show();
    Command2->show();
    setWindowTitle(QString::fromStdString(AppMsg(captionMessage)));
}

void FormScreenSizeSelection::SetHeightTwips(int twips) {
    resize(width(), Pixels(twips));
}

void FormScreenSizeSelection::ContinueStartup() {
    if (FormState()(FormStateIndex::FormScreenSizeSelection) != FormLoaded)
        return;
    if (decision_.route == StartupRoute::TablesMissing) {
        // The last form goes, so the program ends; Restart.ini keeps the start marks.
        QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
        return;
    }
    show();
    if (appSettings().optFirstTimeStart == 0)
        LaunchMainForm();
    // Otherwise the form stays open as the setup page; closing it ends the program.
}

void FormScreenSizeSelection::LaunchMainForm() {
    AppSettings& settings = appSettings();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        const ScreenFit fit =
            FitWindowToScreen({settings.appWidth, settings.appHeight, settings.appWidthTwips,
                               settings.appHeightTwips},
                              size.width() * settings.Screen_TwipsPerPixelX,
                              size.height() * settings.Screen_TwipsPerPixelY,
                              settings.Screen_TwipsPerPixelX, settings.Screen_TwipsPerPixelY);
        if (fit.reduced) {
            ShowMessageBox(QString::fromStdString(fit.message));
            if (FormState()(FormStateIndex::FormScreenSizeSelection) != FormLoaded)
                return;
            settings.appWidth = fit.size.appWidth;
            settings.appHeight = fit.size.appHeight;
            settings.appWidthTwips = fit.size.appWidthTwips;
            settings.appHeightTwips = fit.size.appHeightTwips;
        }
    }
    SetHeightTwips(kStartupFormHeightTwips);
    setWindowTitle(QString::fromStdString(AppMsg(0)));
    Frame5->hide();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Frame2->show();
    WaitSeconds(1);
    // Closed while it waited (the user, or a termination request): no main window.
    if (FormState()(FormStateIndex::FormScreenSizeSelection) != FormLoaded)
        return;
    // The main window's load unloads this form; nothing of it is touched afterwards.
    FormCommunication& main = Forms::Default<FormCommunication>();
    if (settings.optLiteModeNoDB != 0)
        main.show();
}

void FormScreenSizeSelection::Form_QueryUnload(bool& cancel) {
    (void)cancel;
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormClosing;
}

void FormScreenSizeSelection::Form_Unload() {
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormUnloaded;
}

} // namespace lokmar
