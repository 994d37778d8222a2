#include "app/setup/FormScreenSizeSelection.h"

#include "app/setup/FormDBInitialization.h"
#include "app/shell/MessageBox.h"
#include "app/shell/ProblemReport.h"
#include "app/shell/ProgramClose.h"
#include "app/shell/ShellState.h"
#include "app/startup/InstanceLock.h"
#include "app/startup/ProgramFolderCheck.h"
#include "app/startup/ScreenFit.h"
#include "app/startup/SettingsFileCheck.h"
#include "app/startup/StartFlags.h"
#include "app/startup/StartupPaths.h"
#include "app/startup/TableCheck.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "core/PrivateFiles.h"
#include "core/SettingsLoaders.h"
#include "db/ConnectionApplicationName.h"
#include "db/DBConnectFile.h"
#include "db/WebLoginDefaults.h"
#include "link/discovery/StoredComPorts.h"
#include "platform/ProgramFolder.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace lokmar {

namespace {

constexpr const char* kModule = "FormScreenSizeSelection";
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

QString Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

std::string BoxBytes(const QLineEdit* box) {
    return Bytes(box->text());
}

// The setup page's rows: label and the box's place (pixels inside Frame5).
constexpr int kLabelLeft = 12;
constexpr int kBoxLeft = 120;
constexpr int kRowTop = 22;
constexpr int kRowStep = 26;
constexpr int kBoxHeight = 22;

// What the folder lacks stands on screen while the start goes on: the program still runs, only
// the parts named do not. Every start says it again, and each problem is a log line.
void ReportProgramFolderProblems(const std::string& folder) {
    const auto problems = ProgramFolderProblems(folder, appSettings().optLiteModeNoDB != 1);
    if (problems.empty())
        return;
    std::string text = "This program folder needs attention:";
    for (const std::string& problem : problems) {
        LogProblem(kModule, "ProgramFolderError", problem);
        text += "\n" + problem;
    }
    text += "\nRun the program from a complete program folder: a copy of the build's "
            "program folder (build/bin) as a whole, in a place you may write.";
    ShowNoticeBox(Text(text), QStringLiteral("ProgramFolderNotice"));
}

// Files an older version, an installer or another user left open to every account are told
// once: the next start finds nothing to narrow. The data folders, which the program itself
// makes at a first start, are narrowed without a word.
void NarrowPrivateFiles(const std::string& folder) {
    std::string files;
    for (const std::string& path : NarrowPrivatePlaces(folder)) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(path, ignored))
            files += " " + path;
    }
    if (!files.empty())
        LogProblem(kModule, "NarrowPrivateFiles",
                   "Kept from other accounts (they hold a password, a card or a backup's name):" +
                       files);
}

// Only the manager reads the note a second start leaves; the utility's second start changes
// nothing. The identity is only read here, no setting is loaded.
std::string SecondStartText(const std::string& folder) {
    const bool utility =
        ReadIniText("Application", "optLiteModeNoDB", folder + "/Setting.ini") == "1";
    const std::string runs = "LokmarUtilities already runs in this folder (" + folder + "); ";
    return runs + (utility ? "its window is on the desktop (or in the notification area). This "
                             "start changes nothing and ends."
                           : "this start asked it to open its web application in the browser "
                             "and ends.");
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
    Frame5->setGeometry(8, 8, 400, 196);
    Frame5->hide();
    BuildSetupPage();
    Command1 = MakePictureButton(this, QStringLiteral("Command1"), tr("OK"), 0);
    Command2 = MakePictureButton(this, QStringLiteral("Command2"), tr("Cancel"), 0);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command1->hide();
    Command2->hide();
    Command1->setToolTip(tr("Apply settings and continue."));
    Command2->setToolTip(tr("Discard changes and close the application (if the existing settings "
                            "are valid, then continue the starup)"));
    OnPictureButtonAction(Command1, [this] { ApplyStartupSettings(); });
    OnPictureButtonAction(Command2, [this] { CloseStartupForm(); });
    Form_Load();
}

void FormScreenSizeSelection::BuildSetupPage() {
    const auto row = [this](int index, const QString& label, QWidget* box, int boxWidth) {
        auto* caption = new QLabel(label, Frame5);
        caption->setGeometry(kLabelLeft, kRowTop + index * kRowStep, kBoxLeft - kLabelLeft - 4,
                             kBoxHeight);
        box->setParent(Frame5);
        box->setGeometry(kBoxLeft, kRowTop + index * kRowStep, boxWidth, kBoxHeight);
    };
    const auto lineEdit = [](const char* name) {
        auto* box = new QLineEdit;
        box->setObjectName(QLatin1String(name));
        return box;
    };
    Combo3 = new QComboBox;
    Combo3->setObjectName(QStringLiteral("Combo3"));
    row(0, tr("DB Type"), Combo3, 150);
    Combo3->setEnabled(false);
    Text1 = lineEdit("Text1");
    row(1, tr("Host"), Text1, 190);
    Text6 = lineEdit("Text6");
    Text6->setParent(Frame5);
    Text6->setGeometry(kBoxLeft + 196, kRowTop + kRowStep, 70, kBoxHeight);
    Text3 = lineEdit("Text3");
    row(2, tr("Database Name"), Text3, 266);
    Text4 = lineEdit("Text4");
    row(3, tr("User name"), Text4, 266);
    Text5 = lineEdit("Text5");
    row(4, tr("Password"), Text5, 266);
    Text5->setEchoMode(QLineEdit::Password);
    Combo4 = new QComboBox(Frame5);
    Combo4->setObjectName(QStringLiteral("Combo4"));
    Combo4->hide();
    Combo1 = new QComboBox(Frame5);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->hide();
    // The wide face: the caption is longer than the standard button takes.
    buConnectionTest =
        MakePictureButton(Frame5, QStringLiteral("buConnectionTest"), tr("Connection Test"), 1);
    buInitialDBTables =
        MakePictureButton(Frame5, QStringLiteral("buInitialDBTables"), tr("Setting"), 0);
    buInitialDBTables->setToolTip(
        tr("Process to start an Initialization of database configuration."));
    const int buttonsTop = kRowTop + 5 * kRowStep + 6;
    buConnectionTest->move(kBoxLeft, buttonsTop);
    buInitialDBTables->move(buConnectionTest->x() + buConnectionTest->width() + 8, buttonsTop);
    OnPictureButtonAction(buConnectionTest, [this] { RunConnectionTest(); });
    OnPictureButtonAction(buInitialDBTables, [this] { OpenDBInitializationWizard(); });
}

void FormScreenSizeSelection::Form_Load() {
    ProgramInstanceLock() = std::make_unique<InstanceLock>(InstanceLockPaths(programFolder_));
    if (ProgramInstanceLock()->AnotherInstanceRuns()) {
        // A second start only leaves a note for the running program and ends.
        secondInstance_ = true;
        ProgramInstanceLock().reset();
        // Started from a terminal, the user must learn why no window opens.
        std::cerr << SecondStartText(programFolder_) << std::endl;
        MarkOpenBrowserNow(programFolder_ + "/temp/cache.ini");
        QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
        return;
    }
    if (ProgramInstanceLock()->Unguarded())
        std::cerr << "LokmarUtilities: no lock file could be made, in " << programFolder_
                  << "/temp nor in the runtime folder; a second start would open a second window."
                  << std::endl;
    FormState()(FormStateIndex::FormCommunication) = FormLoaded;
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormLoaded;
    RunStartup();
}

void FormScreenSizeSelection::RunStartup() {
    AppPaths& paths = appPaths();
    paths = AppPathsFor(programFolder_);
    UseConnectionApplicationName(ProgramApplicationName(paths.AppPath));
    CreateDataFolders(paths.AppPath);
    UseDebugLogFolder(paths.AppPath);
    if (const auto problem = SettingsFileProblem(paths.SettingIniPath)) {
        RefuseStart(*problem);
        return;
    }
    LoadLogOptions();
    NarrowPrivateFiles(paths.AppPath);
    LoadApplicationSettings(ScreenTwips());
    ReportProgramFolderProblems(paths.AppPath);
    LoadWebLoginDefaults(paths.SettingIniPath);
    LoadWizardDefaults(paths.SettingIniPath);
    WriteStartFlags(paths.RestartIniPath);

    Frame2->move(Pixels(kSplashLeftTopTwips), Pixels(kSplashLeftTopTwips));
    Frame2->hide();
    // The manager's database settings must be in memory before anything reaches the database:
    // the clean-up after the first connect can run before the buffer view loads them.
    LoadStartupComPortList();
    if (appSettings().optLiteModeNoDB != 1) {
        ReadFromDBConnect("PostgreSQL");
        LoadDBModeList();
    }
    ShellState& shell = shellState();
    logCounters() = {};
    shell.link = LinkSettings::FromProgramSettings();
    shell.words.panel.BufferViewUpdate = true;
    // The heartbeat setting is only the start value of the link's own interval.
    shell.words.link.LoopCmdInterval = 400;
    if (!ApplyIdentityDecision())
        return;
    ContinueStartup();
}

void FormScreenSizeSelection::RefuseStart(const std::string& problem) {
    std::cerr << "LokmarUtilities: " << problem << std::endl;
    SetProgramExitStatus(kExitSettingsUnusable);
    ShowMessageBox(QString::fromStdString(problem));
    if (!StillLoaded())
        return;
    // The last form goes, so the program ends; Restart.ini is not touched.
    QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
}

// A message box runs events: a termination request (or the user) may close this form while it
// is open, and the closed form is freed. Nothing of the form is touched after a box unless this
// holds.
bool FormScreenSizeSelection::StillLoaded() {
    return FormState()(FormStateIndex::FormScreenSizeSelection) == FormLoaded;
}

bool FormScreenSizeSelection::ApplyIdentityDecision() {
    AppSettings& settings = appSettings();
    std::string whyNot;
    decision_ = DecideStartupRoute(settings.optLiteModeNoDB, settings.optFirstTimeStart, [&] {
        return CheckRequiredTablesForSection("DB", appPaths().DBConnectIniPath, &whyNot);
    });
    settings.optFirstTimeStart = decision_.optFirstTimeStart;
    switch (decision_.route) {
    case StartupRoute::MainWindow:
        SetHeightTwips(kStartupFormHeightTwips);
        setWindowTitle(QString::fromStdString(AppMsg(decision_.captionMessage)));
        break;
    case StartupRoute::TablesMissing:
        // The message says what to do; the reason after it says which of its two causes holds.
        LogProblem(kModule, "CheckRequiredTablesError", TableCheckReasonLine(whyNot));
        ShowMessageBox(QString::fromStdString(AppMsg(2)) + QStringLiteral("\n\n") +
                       Text(TableCheckReasonLine(whyNot)));
        if (!StillLoaded())
            return false;
        Frame2->hide();
        ShowSetupPageLayout(decision_.captionMessage);
        break;
    case StartupRoute::SetupPage:
        ShowSetupPageLayout(decision_.captionMessage);
        break;
    }
    return true;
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
    if (!StillLoaded())
        return;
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
            if (!StillLoaded())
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
    if (!StillLoaded())
        return;
    // The main window's load unloads this form; nothing of it is touched afterwards. A
    // termination request during that load may end the main window before it is shown.
    FormCommunication* main = Forms::Load<FormCommunication>();
    if (main && settings.optLiteModeNoDB != 0 &&
        FormState()(FormStateIndex::FormCommunication) == FormLoaded)
        main->show();
}

void FormScreenSizeSelection::LoadStartupComPortList() {
    Combo1->clear();
    try {
        for (const std::string& port : ReadStoredComPorts(appPaths().SettingIniPath))
            Combo1->addItem(Text(port));
    } catch (const std::invalid_argument& error) {
        // The port scan reports the same fault when it reads the list; the start goes on.
        TrapError("FormScreenSizeSelection", "LoadStartupComPortList", error.what());
    }
}

void FormScreenSizeSelection::LoadDBModeList() {
    Combo3->clear();
    Combo3->addItem(QStringLiteral("PostgreSQL"));
    Combo3->setCurrentIndex(0);
    Combo3_Click();
}

// The page's fields from section DB; a key that is not there shows "0".
void FormScreenSizeSelection::Combo3_Click() {
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"Host", Text1},     {"Port", Text6},         {"DatabaseName", Text3},
        {"UserName", Text4}, {"UserPassword", Text5},
    };
    for (const auto& [key, box] : fields) {
        const std::string value = ReadStoredDBValue(key, appPaths());
        box->setText(value.empty() ? QStringLiteral("0") : Text(value));
    }
}

// A character outside Latin-1 has no byte: a box holding one would reach the server or the file
// as another text. The reason names the first such box; empty when there is none.
std::string FormScreenSizeSelection::UnrepresentableBox() const {
    const std::pair<const QLineEdit*, const char*> boxes[] = {
        {Text1, "Host"},      {Text6, "Port"},     {Text3, "Database Name"},
        {Text4, "User name"}, {Text5, "Password"},
    };
    for (const auto& [box, label] : boxes) {
        if (BoxBytes(box).find(kUnrepresentable) != std::string::npos)
            return std::string(label) + " holds a character outside Latin-1, which no database "
                                        "login can carry.";
    }
    return {};
}

std::string FormScreenSizeSelection::BuildConnectionString(const std::string& databaseType) const {
    return lokmar::BuildConnectionString(databaseType,
                                         {BoxBytes(Text1),
                                          BoxBytes(Text6),
                                          BoxBytes(Text3),
                                          BoxBytes(Text4),
                                          BoxBytes(Text5),
                                          {}},
                                         appPaths())
        .connectionString;
}

bool FormScreenSizeSelection::CheckRequiredTables(const std::string& databaseType,
                                                  std::string* whyNot) {
    if (const std::string refused = UnrepresentableBox(); !refused.empty()) {
        Combo4->clear();
        if (whyNot)
            *whyNot = refused;
        return false;
    }
    std::vector<std::string> tables;
    const bool answer = CheckRequiredTablesOn(BuildConnectionString(databaseType), &tables, whyNot);
    Combo4->clear();
    for (const auto& table : tables)
        Combo4->addItem(Text(table));
    Combo4->setCurrentIndex(Combo4->count() > 0 ? 0 : -1);
    return answer;
}

void FormScreenSizeSelection::SetOkCancelEnabled(bool enabled) {
    Command1->setEnabled(enabled);
    Command2->setEnabled(enabled);
}

void FormScreenSizeSelection::RunConnectionTest() {
    std::string whyNot;
    const bool answer = CheckRequiredTables(Combo3->currentText().toStdString(), &whyNot);
    QString text = tr("Connection test result: ") + (answer ? tr("success") : tr("failed"));
    if (!answer) {
        LogProblem(kModule, "RunConnectionTestError", TableCheckReasonLine(whyNot));
        text += QStringLiteral("\n") + Text(TableCheckReasonLine(whyNot));
    }
    ShowMessageBox(text, tr("Connection Test"));
    if (!StillLoaded())
        return;
    SetOkCancelEnabled(answer);
}

void FormScreenSizeSelection::OpenDBInitializationWizard() {
    // A fresh wizard each time: the default instance goes when the wizard is closed. Its
    // nested loop keeps the program's timers running.
    Forms::Default<FormDBInitialization>().exec();
    if (!StillLoaded())
        return;
    Combo3_Click();
    SetOkCancelEnabled(CheckRequiredTables(Combo3->currentText().toStdString()));
}

bool FormScreenSizeSelection::SaveDBConnectSettings() {
    std::string error = UnrepresentableBox();
    if (error.empty())
        error =
            SaveDBConnectToIni(BoxBytes(Text1), BoxBytes(Text3), BoxBytes(Text4), BoxBytes(Text5),
                               BoxBytes(Text6), {}, Combo3->currentText().toStdString(), appPaths(),
                               [] { QCoreApplication::processEvents(); });
    if (error.empty())
        return true;
    ReportProblem(kModule, "SaveDBConnectSettingsError",
                  "The database settings were not saved to " + appPaths().DBConnectIniPath + ": " +
                      error);
    return false;
}

void FormScreenSizeSelection::ApplyStartupSettings() {
    if (!Command1->isEnabled())
        return;
    const bool saved = SaveDBConnectSettings();
    if (!StillLoaded())
        return;
    // Settings that are not on disk would be gone at the next start: the page stays.
    if (!saved)
        return;
    dbConnectSettings().Mode = ReadIniText("DB", "Mode", appPaths().DBConnectIniPath);
    ReadFromDBConnect(dbConnectSettings().Mode);
    appSettings().optFirstTimeStart = 0;
    WriteIniValue("Application", "optFirstTimeStart", "0", appPaths().SettingIniPath);
    LaunchMainForm();
}

void FormScreenSizeSelection::CloseStartupForm() {
    if (!Command2->isEnabled())
        return;
    if (!CheckRequiredTablesForSection("DB", appPaths().DBConnectIniPath)) {
        // No other form is loaded: the program ends with this one.
        Forms::collection().unload(this);
        return;
    }
    LaunchMainForm();
}

void FormScreenSizeSelection::Form_QueryUnload(bool& cancel) {
    (void)cancel;
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormClosing;
}

void FormScreenSizeSelection::Form_Unload() {
    FormState()(FormStateIndex::FormScreenSizeSelection) = FormUnloaded;
}

} // namespace lokmar
