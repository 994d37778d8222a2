#include "app/window/FormCommunication.h"

#include "app/manager/FormCheckHandle.h"
#include "app/manager/FormDBControl.h"
#include "app/manager/HandleMirror.h"
#include "app/manager/WebBridge.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/PanelRules.h"
#include "app/portsearch/PortScan.h"
#include "app/portsearch/SerialConnectionControls.h"
#include "app/shell/BrowserOpen.h"
#include "app/shell/MessageBox.h"
#include "app/shell/ProblemReport.h"
#include "app/shell/ProcessLaunch.h"
#include "app/shell/ShellState.h"
#include "app/shell/ShutdownLaunches.h"
#include "app/startup/StartFlags.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/ListWidgetTraffic.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/DebugFramePanel.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/SystemServices.h"
#include "db/TableCleanUp.h"
#include "link/engine/LinkTimer.h"
#include "link/engine/Text.h"
#include "ui/dialogs/ConfirmFrontEnds.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/systray/frmSysTray.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"
#include "web/server/LocalWebServer.h"
#include "web/server/ServiceLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace lokmar {

namespace {

QFrame* MakeShape(QWidget* parent, const char* name) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(QLatin1String(name));
    shape->setFrameShape(QFrame::Box);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    return shape;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

std::function<std::unique_ptr<SysTrayBackend>()>& SysTrayBackendFactory() {
    static std::function<std::unique_ptr<SysTrayBackend>()> factory = [] {
        return MakeDesktopSysTrayBackend();
    };
    return factory;
}

FormCommunication::FormCommunication()
    // The start-up form, not this load, marks the main window loaded: a window closed once in
    // this run must find its entry unchanged and refuse to come back.
    : Form(-1), settings_(appSettings()), shell_(shellState()), controls_(*this),
      msComm1_(std::make_unique<CommControl>(appPaths().AppPath)),
      testCom_(std::make_unique<CommControl>(appPaths().AppPath)) {
    setObjectName(QStringLiteral("FormCommunication"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowIcon(
        QIcon(QString::fromStdString(appPaths().AppPath + "/" + std::string(images::AppIcon))));
    BuildControls();
    Form_Load();
}

FormCommunication::~FormCommunication() {
    // The children go after this body, in QWidget's destructor; one that holds the focus moves
    // it as it goes, and the application's focus signal must not reach a half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

int FormCommunication::Twips(int twips, bool vertical) const {
    return TwipsToPixels(twips, vertical ? settings_.Screen_TwipsPerPixelY
                                         : settings_.Screen_TwipsPerPixelX);
}

void FormCommunication::BuildControls() {
    frmUtilityUI = new UtilityConfigPanel(shell_.words, this);
    connect(frmUtilityUI, &UtilityConfigPanel::cmbModelListClicked, this,
            &FormCommunication::cmbModelList_Click);
    OnPictureButtonAction(frmUtilityUI->cmdInitialization, [this] { cmdInitialization_Action(); });

    // The banner under the title bar ends where the panel's debug buttons begin (720 twips).
    Shape1 = MakeShape(this, "Shape1"); // banner
    Shape1->setGeometry(0, 28, 1024, 20);
    Shape2 = MakeShape(this, "Shape2");
    Shape3 = MakeShape(this, "Shape3");
    Shape2->hide();
    Shape3->hide();

    FormTopBar = new UCTitleBar(this);
    FormTopBar->setObjectName(QStringLiteral("FormTopBar"));
    FormTopBar->SetParentForm(this);
    cmdMin = MakePictureButton(this, QStringLiteral("cmdMin"), QString(), 4);
    cmdClose = MakePictureButton(this, QStringLiteral("cmdClose"), QString(), 3);
    OnPictureButtonAction(cmdMin, [this] { MinimizeWindow(); });
    OnPictureButtonAction(cmdClose, [this] { ConfirmCloseApplication(); });
    OnPictureButtonAction(frmUtilityUI->cmdUtilityFirmwareUpgrade,
                          [this] { DocmdUtilityFirmwareUpgrade(); });

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(12, 28, 260, 20);
    labVersion = new QLabel(this);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setGeometry(700, 28, 300, 20);
    labVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labAppVersion = new QLabel(this);
    labAppVersion->setObjectName(QStringLiteral("labAppVersion"));
    labAppVersion->hide();

    for (int i = 0; i < 6; ++i) {
        Image1[i] = new QLabel(this);
        Image1[i]->setObjectName(IndexedName("Image1", i));
        Image1[i]->setPixmap(QPixmap(QString::fromStdString(
            appPaths().AppPath + "/" + std::string(images::TrayIcons[static_cast<size_t>(i)]))));
        Image1[i]->hide();
    }
    BuildStatusArea();

    Timer1 = MakeTimer(this, "Timer1", 5000);
    Timer2 = MakeTimer(this, "Timer2", 400);
    Timer3 = MakeTimer(this, "Timer3", 200);
    Timer4 = MakeTimer(this, "Timer4", 500);
    TryTimer = MakeTimer(this, "TryTimer", 1000);
    // The port search and the link run on the timers above.
    portScan_ = std::make_unique<PortScan>(PortScanWindow{*this, *this, this, MSComm1(), TestCOM(),
                                                          *Timer1, [this] { return ServicePaused; },
                                                          [] { EmptyConnectedTablesOnConnect(); }},
                                           *serialControls);
    WirePanelEditing();
}

void FormCommunication::BuildStatusArea() {
    // The status frame of the manager window: notices and the service button.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 60, 355, 70);
    labNotics = new QLabel(tr("Loading..."), Frame1);
    labNotics->setObjectName(QStringLiteral("labNotics"));
    labNotics->setGeometry(0, 4, 355, 36);
    labNotics->setWordWrap(true);
    cmdService = MakePictureButton(Frame1, QStringLiteral("cmdService"), tr("Cancel"), 0);
    cmdService->setGeometry(0, 42, 80, 24);
    OnPictureButtonAction(cmdService, [this] { ToggleServiceMode(); });

    DebugFrameHooks hooks;
    hooks.sendDirectCmd = [this](const std::string& cmd, const std::string& respTime) {
        return SendDirectCmd(cmd, respTime);
    };
    hooks.utilityPanelVisible = [this] { return !frmUtilityUI->isHidden(); };
    hooks.setUtilityPanelVisible = [this](bool shown) { frmUtilityUI->setVisible(shown); };
    hooks.resetWindowSize = [this] {
        resize(Twips(settings_.appWidthTwips), Twips(settings_.appHeightTwips, true));
    };
    hooks.confirmCloseApplication = [this] { ConfirmCloseApplication(); };
    frmDEBUG = new DebugFramePanel(this, std::move(hooks));
    frmDEBUG->hide();
    BuildDebugButtons();
    List1 = frmDEBUG->List1();
    serialControls =
        new SerialConnectionControls(frmDEBUG->Frame6(), frmDEBUG->Frame7(), frmDEBUG, List1);
}

void FormCommunication::BuildDebugButtons() {
    // The way into the debug frame and the buffer view, on the configuration panel; shown by
    // the load only for engineering use.
    struct DebugButton {
        QWidget** slot;
        const char* name;
        const char* caption;
        int left;
        void (DebugFramePanel::*action)();
    };
    const DebugButton buttons[] = {
        {&cmdBufferView, "cmdBufferView", "Buffer View", 4200,
         &DebugFramePanel::cmdBufferView_Click},
        {&cmdServiceView, "cmdServiceView", "Service View", 5760,
         &DebugFramePanel::cmdServiceView_Click},
    };
    for (const DebugButton& b : buttons) {
        QWidget* button = MakePictureButton(frmUtilityUI, QLatin1String(b.name), tr(b.caption), 0);
        button->move(Twips(b.left), Twips(720, true)); // a picture button is its face's size
        button->hide();
        if (auto* picture = qobject_cast<UCtrlQVXButton*>(button))
            connect(picture, &UCtrlQVXButton::Click, frmDEBUG, b.action);
        *b.slot = button;
    }
}

PortDiscovery& FormCommunication::portDiscovery() {
    return portScan_->discovery();
}

void FormCommunication::BuildLink() {
    LinkWords& words = shell_.words;
    const LinkSettings& link = shell_.link;
    traffic_ = std::make_unique<ListWidgetTraffic>(*List1);
    bufferView_ = std::make_unique<BufferViewProxy>();
    progress_ = std::make_unique<LoadProgress>(words, link, *this, m_frmSysTray ? this : nullptr);
    parser_ = std::make_unique<ReplyParser>(
        words, link, ReplyParserSinks{*this, bufferView_.get(), connectedHandleStore(), shell_.log},
        *progress_, [this] { return msComm1_->CommPort(); });
    linkTimer_ = std::make_unique<LinkTimer>(
        words, link,
        LinkTimerParts{*msComm1_, systemClock(), queue_, *this, *traffic_,
                       m_frmSysTray ? static_cast<TraySink*>(this) : nullptr, shell_.log, *parser_,
                       *progress_});
    connect(Timer2, &QTimer::timeout, this, &FormCommunication::Timer2_Timer);
}

void FormCommunication::Timer2_Timer() {
    const LinkTimer::Tick tick = linkTimer_->Timer2_Timer();
    Timer2->setInterval(tick.nextIntervalMs);
    if (!tick.timerEnabled)
        Timer2->stop();
    if (tick.startPortScan && !ServicePaused)
        Timer1->start();
}

// ---- the window's load ----

void FormCommunication::Form_Load() {
    // A main window closed once in this run never comes back.
    if (FormState()(FormStateIndex::FormCommunication) != FormLoaded) {
        QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
        return;
    }
    const AppIdentity& identity = appIdentity();
    labVersion->setText(tr("Version: ") + Text(identity.AppBuildTag));
    labAppVersion->setText(labVersion->text());
    Label5->setText(Text(identity.AppDisplayName) + QString(10, QLatin1Char(' ')) +
                    Text(identity.AppModelCode));
    // The window draws its own title bar; its caption is the title label's.
    setWindowTitle(Label5->text());
    FormTopBar->SetCaption(Label5->text());
    EnableUIInputs(false);
    // Before the layout: the initialisation mode's model list loads the buffer view, which
    // binds its field engine to the program's words and this window's queue for good.
    WireBufferView();
    if (settings_.optLiteModeNoDB == 1)
        LayoutUtility();
    else
        LayoutManager();
    PlaceTitleBarButtons();
    if (settings_.optShowInSysTray == 1)
        CreateSysTray();
    ShowManagerWithoutTray();
    BuildLink();
    Timer2->start(); // the link timer runs from the load on; it sends only on an open port
    SetInitialValues();
    // By name: the start-up form is still inside its own creation while it loads this window.
    if (auto* startup = Forms::collection().find(QStringLiteral("FormScreenSizeSelection"));
        startup && startup->isVisible())
        Forms::collection().unload(startup);
    StartLocalServices();
    shell_.words.panel.ModelIndex = 9;
    ShowPanelFramesOfModels9to11();
    MarkStartOK(appPaths().RestartIniPath);
    frmUtilityUI->labUtility[18]->setText(Text(AppMsg(46)).replace(QLatin1String("\r\n"), "\n"));
    const std::string& heading = AppMsg(52);
    frmUtilityUI->Label3->setText(heading.size() < 2 ? tr("Card Assignment  ( Max. 50 )")
                                                     : Text(heading));
    LoadHiddenForms();
    // Link rows left behind by removed card holders or handles; a failure (no database in the
    // utility identity) changes nothing here.
    DoCleanUpMasterLinkToHandle();
    DoCleanUpUserLinkToHandle();
    if (settings_.optEnableUtilityDEBUG == 1) {
        cmdServiceView->show();
        cmdBufferView->show();
    }
    Timer1->setInterval(settings_.optScanCOMInterval);
    Timer1->start();
    if (settings_.optEnableDEBUG_view == 1) {
        DoTrayMenuAction(2);
        frmDEBUG->Command4_Click(1); // "Debug view": the window at its full size, frame shown
    }
    LayoutCardSlots();
}

void FormCommunication::LayoutManager() {
    frmUtilityUI->hide();
    frmUtilityUI->move(0, 0);
    resize(Twips(5565), Twips(2070, true));
    // The banner and the version line are laid out for the utility's width; here they end at
    // the small window's border.
    Shape1->resize(width(), Shape1->height());
    Label5->resize(Label5->sizeHint().width(), Label5->height());
    const int versionLeft = Label5->x() + Label5->width();
    labVersion->setGeometry(versionLeft, labVersion->y(), width() - versionLeft - Label5->x(),
                            labVersion->height());
    Frame1->setToolTip(QStringLiteral("120"));
    Frame1->move(Twips(120), Frame1->y());
    Shape3->hide();
    Shape3->setGeometry(0, 0, width() - Shape3->lineWidth(), height());
    Shape3->show();
    const QPixmap icon = windowIcon().pixmap(32, 32);
    for (auto* picture : Image1)
        picture->setPixmap(icon);
}

void FormCommunication::LayoutUtility() {
    frmUtilityUI->show();
    const int width = Twips(settings_.appWidthTwips);
    const int height = Twips(settings_.appHeightTwips, true);
    resize(width, height);
    CardInputError = false;
    Frame1->setToolTip(QStringLiteral("120"));
    Frame1->move(Twips(120), Frame1->y());
    frmUtilityUI->setGeometry(0, 0, width, height);
    // The manager's status frame lies under the panel, which covers the whole window: it must
    // neither show through the panel's Model line nor take its clicks.
    frmUtilityUI->setAutoFillBackground(true);
    Frame1->stackUnder(frmUtilityUI);
    struct FramePlace {
        int index, left, top, width, height;
    };
    static constexpr FramePlace kK32Frames[] = {{3, 360, 8520, 6495, 615},
                                                {2, 360, 3360, 6495, 1815},
                                                {0, 360, 5280, 6495, 1575},
                                                {1, 360, 6960, 6495, 1575}};
    for (const auto& f : kK32Frames)
        frmUtilityUI->frmUtilityK32[f.index]->setGeometry(Twips(f.left), Twips(f.top, true),
                                                          Twips(f.width), Twips(f.height, true));
    Shape1->resize(width, Shape1->height());
    shell_.words.progress.ApplyInProgress = 0;
    Shape2->hide();
    Shape2->setGeometry(0, 0, width - Shape2->lineWidth(), height);
    Shape2->show();
    auto* connection = frmUtilityUI->labUtility[16];
    const int connectionTop = frmUtilityUI->y() + frmUtilityUI->height() - connection->height();
    frmUtilityUI->labUtility[17]->move(frmUtilityUI->labUtility[17]->x(), connectionTop);
    connection->move(connection->x(), connectionTop);
    auto* status = frmUtilityUI->labUtility[5];
    status->resize(Twips(settings_.appStatusMessageWidth), status->height());
    if (settings_.optDoorSensor != 1)
        frmUtilityUI->ApplyNoDoorSensorLayout(Twips(2035, true), Twips(960, true),
                                              Twips(430, true));
    if (settings_.optIntializationMode == 1) {
        frmUtilityUI->frmInitialization->setGeometry(frmUtilityUI->rect());
        frmUtilityUI->frmInitialization->show();
        frmUtilityUI->frmInitialization->raise();
        LoadModelList();
    }
}

void FormCommunication::PlaceTitleBarButtons() {
    FormTopBar->setGeometry(0, 0, width(), FormTopBar->height());
    const int right = FormTopBar->x() + FormTopBar->width();
    cmdMin->move(right - cmdMin->width() - cmdClose->width() -
                     105 / std::max(settings_.Screen_TwipsPerPixelX, 1),
                 2);
    cmdClose->move(right - cmdMin->width(), 2);
    FormTopBar->raise();
    cmdMin->raise();
    cmdClose->raise();
}

void FormCommunication::CreateSysTray() {
    m_frmSysTray = new frmSysTray(SysTrayBackendFactory()());
    if (settings_.optEnableDEBUG_view == 1)
        m_frmSysTray->AddMenuItem(tr("&Debug View"), QStringLiteral("Debug View"), true);
    m_frmSysTray->AddMenuItem(tr("&Open"), QStringLiteral("Open"), true);
    m_frmSysTray->AddMenuItem(tr("&Exit"), QStringLiteral("Exit"), false);
    const QString name =
        Text(appIdentity().AppDisplayName) + " " + Text(appIdentity().AppModelCode);
    m_frmSysTray->SetToolTip(name);
    m_frmSysTray->SetIconHandle(windowIcon());
    connect(m_frmSysTray, &frmSysTray::MenuClick, this, &FormCommunication::m_frmSysTray_MenuClick);
    connect(m_frmSysTray, &frmSysTray::SysTrayMouseDown, this,
            &FormCommunication::m_frmSysTray_SysTrayMouseDown);
    connect(m_frmSysTray, &frmSysTray::SysTrayDoubleClick, this,
            &FormCommunication::m_frmSysTray_SysTrayDoubleClick);
    const QString balloon = Text(AppMsg(25)).replace(QLatin1String("[AppDisplayName]"), name);
    m_frmSysTray->ShowBalloonTip(balloon, QString(), 1, settings_.optSysIconTipsTimeOut);
    SetMainWindowHidden(true);
}

// The manager lives in the notification area. On a desktop without one its window stays on the
// desktop instead, as the utility's does, so the user can find it and end it.
void FormCommunication::ShowManagerWithoutTray() {
    if (settings_.optLiteModeNoDB == 1 || settings_.optShowInSysTray != 1 || TrayShown())
        return;
    LogProblem("FormCommunication", "CreateSysTrayError",
               "This desktop has no notification area: the window of " +
                   appIdentity().AppDisplayName + " stays on the desktop instead of an icon.");
    show();
}

void FormCommunication::SetInitialValues() {
    fieldStates = {};
    shell_.words.panel.verifyResult = 1; // the clock counts as confirmed until Apply sets it
    ResetLinkAndRequestWords(shell_.words);
    ScanAllCOMPorts = 1;
    ServicePaused = false;
    shell_.words.panel.ModelIndex = 9;
}

void FormCommunication::ShowPanelFramesOfModels9to11() {
    frmUtilityUI->ShowModelLayout(true);
    frmUtilityUI->frmUtilityMotorMode->setTitle(QStringLiteral("Control Panel Information"));
    frmUtilityUI->labUtility[0]->setText(QStringLiteral("ID"));
}

void FormCommunication::WireBufferView() {
    BufferViewWiring& wiring = bufferViewWiring();
    wiring.words = &shell_.words;
    wiring.queue = &queue_;
    wiring.trafficLines = [this] {
        std::vector<std::string> lines;
        for (int i = 0; i < List1->count(); ++i)
            lines.push_back(List1->item(i)->text().toStdString());
        return lines;
    };
}

void FormCommunication::LoadHiddenForms() {
    InstallHandleSync();
    InstallWebBridge(queue_);
    bufferViewWiring().brokerTick = RunRequestBrokerTick;
    Forms::Default<FormCheckHandle>();
    Forms::Default<FormDBControl>().hide();
}

void FormCommunication::StartLocalServices() {
    RunTrapped("FormCommunication", "StartLocalServices",
               [this] { portScan_->discovery().LoadComPortList(); });
    queue_.emulationRing().Start();
    if (settings_.optLiteModeNoDB == 1) {
        frmUtilityUI->labUtility[10]->hide();
        const bool doorSensor = settings_.optDoorSensor == 1;
        frmUtilityUI->chkDS[0]->setVisible(doorSensor);
        frmUtilityUI->chkDS[1]->setVisible(doorSensor);
        frmUtilityUI->labUtility[18]->setVisible(doorSensor);
        return;
    }
    ServiceLookup& lookup = serviceLookup();
    if (settings_.optEnableDEBUG_view == 1)
        lookup.setDebugFolder(appPaths().AppPath + "/debug");
    const auto runAfter = [this](int ms, std::function<void()> then) {
        QTimer::singleShot(ms, this, std::move(then));
    };
    const std::string folder = appPaths().AppPath;
    StartLocalWebServer(lookup, {StartDetached, runAfter, OpenBrowserOrTell, TellWebServerProblem,
                                 [folder](int port) { return WhoListensOn(port, folder); }});
}

void FormCommunication::LoadModelList() {
    const auto& names = modelTable().ModelName;
    frmUtilityUI->LoadModelList(ModelListEntries({names.begin(), names.end()}));
}

void FormCommunication::cmdInitialization_Action() {
    // Straight to the initialisation: no question, no busy check, the result is not used.
    Forms::Default<FormDBControl>().DoResetManufactoryDefault();
}

void FormCommunication::cmbModelList_Click(int position) {
    FormDBControl& bufferView = Forms::Default<FormDBControl>();
    if (auto* models = bufferView.findChild<QComboBox*>(QStringLiteral("cmbModelList"))) {
        const QSignalBlocker quiet(models);
        models->setCurrentIndex(position);
    }
    bufferView.LoadInitialPar();
}

// ---- panel state ----

void FormCommunication::EnableUIInputs(bool bEnable) {
    frmUtilityUI->EnableInputs(bEnable);
    if (bEnable)
        Timer4->start();
    else
        Timer4->stop();
}

void FormCommunication::ClearUtilityData() {
    // The panel returns to the state of a fresh load: a card edit mode or auto-assign that ran
    // when the handle was lost ends here, or the next handle's panel would keep its settings
    // frames greyed until Card Edit and Complete were pressed again.
    if (Timer3->isActive())
        SetAutoAddCard(true);
    SetCardEditControls(false);
    Timer4->stop();
    fieldStates = {};
    CardInputError = false;
    PresentedCards = {};
    ReleaseStatus();
    frmUtilityUI->ClearData();
    // Last: frames not yet sent belong to the handle that is gone.
    queue_.clear();
}

bool FormCommunication::isClosing() const {
    return FormState().isClosing(FormStateIndex::FormCommunication);
}

// ---- controls by name ----

void FormCommunication::setText(const std::string& control, const std::string& text) {
    controls_.setText(control, text);
}
std::string FormCommunication::text(const std::string& control) const {
    return controls_.text(control);
}
void FormCommunication::setForeColor(const std::string& control, ForeColor color) {
    controls_.setForeColor(control, color);
}
void FormCommunication::setVisible(const std::string& control, bool visible) {
    controls_.setVisible(control, visible);
}
void FormCommunication::setEnabled(const std::string& control, bool enabled) {
    controls_.setEnabled(control, enabled);
}
bool FormCommunication::isEnabled(const std::string& control) const {
    return controls_.isEnabled(control);
}
void FormCommunication::setValue(const std::string& control, int value) {
    controls_.setValue(control, value);
}
int FormCommunication::value(const std::string& control) const {
    return controls_.value(control);
}

// ---- tray ----

void FormCommunication::setPicture(Picture picture) {
    if (m_frmSysTray)
        m_frmSysTray->SetIconHandle(QIcon(Image1[static_cast<int>(picture)]->pixmap()));
}

void FormCommunication::ShowBalloonTip(const std::string& message, const std::string& title,
                                       int flags, int timeoutMs) {
    if (m_frmSysTray)
        m_frmSysTray->ShowBalloonTip(Text(message), Text(title), flags, timeoutMs);
}

void FormCommunication::m_frmSysTray_MenuClick(int index, const QString& key) {
    (void)index;
    if (key == QLatin1String("Debug View")) {
        DoTrayMenuAction(2);
    } else if (key == QLatin1String("Open")) {
        if (settings_.optLiteModeNoDB == 1)
            DoTrayMenuAction(2);
        else
            MarkOpenBrowserNow(appPaths().CacheIniPath);
    } else if (key == QLatin1String("Hide")) {
        DoTrayMenuAction(1);
    } else if (key == QLatin1String("Exit")) {
        DoTrayMenuAction(3);
    }
}

void FormCommunication::m_frmSysTray_SysTrayMouseDown(int button) {
    if (button == 2 && m_frmSysTray)
        m_frmSysTray->ShowMenu();
}

void FormCommunication::m_frmSysTray_SysTrayDoubleClick(int button) {
    (void)button;
}

void FormCommunication::DoTrayMenuAction(int action) {
    switch (action) {
    case 1:
        hide();
        break;
    case 2:
        show();
        break;
    case 3:
        ConfirmCloseApplication();
        break;
    default:
        break;
    }
}

bool FormCommunication::TrayShown() const {
    return settings_.optShowInSysTray == 1 && m_frmSysTray && m_frmSysTray->TrayAvailable();
}

void FormCommunication::MinimizeWindow() {
    if (!TrayShown())
        showMinimized();
    else
        SetMainWindowHidden(true);
}

void FormCommunication::SetMainWindowHidden(bool hide) {
    // Without a notification area a hidden window could never be brought back.
    if (hide && TrayShown())
        m_frmSysTray_MenuClick(0, QStringLiteral("Hide"));
}

void FormCommunication::ToggleServiceMode() {
    if (ButtonCaption(cmdService) == QLatin1String("Cancel")) {
        ServicePaused = true;
        SetButtonCaption(cmdService, QStringLiteral("Start"));
        Timer1->stop();
        Timer2->stop();
    } else {
        ServicePaused = false;
        SetButtonCaption(cmdService, QStringLiteral("Cancel"));
        Timer1->start();
        Timer2->start();
    }
}

// ---- dialogs ----

void FormCommunication::ShowYesNo(const QString& title, const QString& message) {
    lokmar::ShowYesNo(title, message, this);
}

void FormCommunication::ShowConfirmOK(const QString& title, const QString& message) {
    lokmar::ShowConfirmOK(title, message, this);
}

// ---- closing ----

void FormCommunication::ConfirmCloseApplication() {
    const QPointer<FormCommunication> self(this);
    ShowYesNo(tr("Close"), Text(AppMsg(34)));
    // A confirmation nested inside this one (the tray's Exit while the close question is open)
    // may have shut the program down meanwhile: the guard in ShutDwonApplication keeps it once.
    if (self && DialogArgs().DialogAnswer == QLatin1String("YES"))
        ShutDwonApplication(true);
}

void FormCommunication::ShutDwonApplication(bool bShutdown) {
    if (!bShutdown || shell_.ShutdownStarted)
        return;
    shell_.ShutdownStarted = true;
    FormState()(FormStateIndex::FormCommunication) = FormClosing;
    // The same road as the Disconnect button: link timer off, port closed, controls reset.
    portDiscovery().ConnectSerial("", "", "Disconnect", "");
    const AppPaths& paths = appPaths();
    const bool manager = settings_.optLiteModeNoDB != 1;
    WriteShutdownFlags(paths, manager, shell_.RestartRequested);
    if (manager)
        StopLocalWebServer(paths.AppPath);
    // A starter that cannot start is logged; the program still ends.
    StartStarterProgram(paths.AppPath);
    UnloadOtherForms(QString());
}

void FormCommunication::DocmdUtilityFirmwareUpgrade() {
    if (CardInputError)
        return;
    const QPointer<FormCommunication> self(this);
    ShowYesNo(ButtonCaption(frmUtilityUI->cmdUtilityFirmwareUpgrade), Text(AppMsg(35)));
    if (!self || DialogArgs().DialogAnswer != QLatin1String("YES"))
        return;
    // The tool starts first: when it cannot, the program stays open (the failure is logged).
    if (!StartFirmwareUpgradeTool(appPaths().AppPath)) {
        TrapError("FormCommunication", "DocmdUtilityFirmwareUpgradeError",
                  "R5_FWUpgradeTools cannot be started");
        return;
    }
    ShutDwonApplication(true);
}

void FormCommunication::Form_QueryUnload(bool& cancel) {
    (void)cancel; // the main window never refuses to close
    auto& state = FormState()(FormStateIndex::FormCommunication);
    if (state != FormClosing) {
        state = FormClosing;
        UnloadOtherForms(QString());
    }
    Timer2->stop();
}

void FormCommunication::Form_Unload() {
    if (settings_.optShowInSysTray == 1 && m_frmSysTray)
        Forms::collection().unload(m_frmSysTray);
    // The queue and the traffic list go with this window.
    BufferViewWiring& wiring = bufferViewWiring();
    if (wiring.queue == &queue_) {
        wiring.queue = nullptr;
        wiring.trafficLines = nullptr;
        wiring.brokerTick = nullptr;
        RemoveWebBridge();
    }
    FormState()(FormStateIndex::FormCommunication) = FormUnloaded;
}

bool FormCommunication::SendDirectCmd(const std::string& Cmd, const std::string& RespTime) {
    return queue_.SendDirectCmd(Cmd, RespTime);
}

} // namespace lokmar
