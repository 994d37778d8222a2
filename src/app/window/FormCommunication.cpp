/*
 * Assembles the main window and joins its controls, timers, command queue and serial link. The
 * constructor builds the controls first and then runs the load, which relies on them. BuildLink
 * creates the chain behind the link, and from then on each Timer2 tick runs one step of it and
 * takes its next interval from the result. The link reaches the window through calls that name a
 * control, which are passed to the by-name lookup. Commands typed in the debug frame enter the
 * same queue the link timer works on.
 */
#include "app/window/FormCommunication.h"

#include "app/manager/FormDBControl.h"
#include "app/manager/HandleMirror.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/portsearch/PortScan.h"
#include "app/portsearch/SerialConnectionControls.h"
#include "app/shell/ShellState.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/ListWidgetTraffic.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/DebugFramePanel.h"
#include "core/AppSettings.h"
#include "link/engine/LinkTimer.h"
#include "ui/forms/FormState.h"
#include "ui/systray/frmSysTray.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace lokmar {

namespace {

QFrame* MakeShape(QWidget* parent, const char* name) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(QLatin1String(name));
    shape->setFrameShape(QFrame::Box);
    // Mouse events pass through the shape, so it can lie over other controls without blocking
    // their clicks.
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    return shape;
}

} // namespace

// Returns a reference to the one stored factory, so assigning to the result replaces it for later
// calls. A replacement has to be in place before the tray icon is made.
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
    // The control pointers are null until this returns, so the load must come after it.
    BuildControls();
    Form_Load();
}

FormCommunication::~FormCommunication() {
    // The children go after this body, in QWidget's destructor; one that holds the focus moves
    // it as it goes, and the application's focus signal must not reach a half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// The two axes have separate scales, so a height or a top needs vertical set to true.
int FormCommunication::Twips(int twips, bool vertical) const {
    return TwipsToPixels(twips, vertical ? settings_.Screen_TwipsPerPixelY
                                         : settings_.Screen_TwipsPerPixelX);
}

// The order matters: the configuration panel comes first because later steps place buttons on it
// and connect to it, and the port search comes after the timers and the serial controls it is
// given by reference.
void FormCommunication::BuildControls() {
    frmUtilityUI = new UtilityConfigPanel(shell_.words, this);
    connect(frmUtilityUI, &UtilityConfigPanel::cmbModelListClicked, this,
            &FormCommunication::cmbModelList_Click);
    OnPictureButtonAction(frmUtilityUI->cmdInitialization, [this] { cmdInitialization_Action(); });

    // The banner under the title bar ends where the panel's debug buttons begin (720 twips).
    Shape1 = MakeShape(this, "Shape1"); // banner
    // 28 + 20 ends at pixel 48, which is what 720 twips come to at 15 twips per pixel.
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

    // The labels stay hidden and serve as holders for the tray pictures, in the order of the image
    // catalogue.
    for (int i = 0; i < 6; ++i) {
        Image1[i] = new QLabel(this);
        Image1[i]->setObjectName(IndexedName("Image1", i));
        Image1[i]->setPixmap(QPixmap(QString::fromStdString(
            appPaths().AppPath + "/" + std::string(images::TrayIcons[static_cast<size_t>(i)]))));
        Image1[i]->hide();
    }
    // Creates serialControls, which the port search below dereferences.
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
    // Comes last, when the panel, the debug frame and the timers all exist.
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

    // The hooks capture this window and read its members at the time of the call, not now.
    DebugFrameHooks hooks;
    hooks.sendDirectCmd = [this](const std::string& cmd, const std::string& respTime) {
        return SendDirectCmd(cmd, respTime);
    };
    // Asks for the panel's own hidden flag, so the answer does not change when the whole window is
    // hidden or minimized.
    hooks.utilityPanelVisible = [this] { return !frmUtilityUI->isHidden(); };
    hooks.setUtilityPanelVisible = [this](bool shown) { frmUtilityUI->setVisible(shown); };
    hooks.resetWindowSize = [this] {
        resize(Twips(settings_.appWidthTwips), Twips(settings_.appHeightTwips, true));
    };
    hooks.confirmCloseApplication = [this] { ConfirmCloseApplication(); };
    // The hooks are moved into the frame, so the local variable must not be used after this.
    frmDEBUG = new DebugFramePanel(this, std::move(hooks));
    frmDEBUG->hide();
    // Needs frmDEBUG, since the new buttons are connected to its handlers.
    BuildDebugButtons();
    List1 = frmDEBUG->List1();
    // The serial controls are built into the two group boxes the debug frame left empty for them.
    serialControls =
        new SerialConnectionControls(frmDEBUG->Frame6(), frmDEBUG->Frame7(), frmDEBUG, List1);
}

void FormCommunication::BuildDebugButtons() {
    // The way into the debug frame and the buffer view, on the configuration panel; shown by
    // the load only for engineering use.
    struct DebugButton {
        // Address of the window member that receives the button, so one loop can fill both
        // members.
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
        // At 15 twips per pixel the buttons land at x = 280 and x = 384, both at y = 48.
        button->move(Twips(b.left), Twips(720, true)); // a picture button is its face's size
        button->hide();
        // The click signal belongs to UCtrlQVXButton, so a button of another class would be placed
        // but stay unconnected.
        if (auto* picture = qobject_cast<UCtrlQVXButton*>(button))
            connect(picture, &UCtrlQVXButton::Click, frmDEBUG, b.action);
        *b.slot = button;
    }
}

// Valid once BuildControls has created the port search, thus for the whole time after
// construction.
PortDiscovery& FormCommunication::portDiscovery() {
    return portScan_->discovery();
}

// Each part is handed references to earlier ones, so the order of creation is fixed: progress
// before the parser, and both before the link timer. Run it once, as a second call would connect
// Timer2 again and run every tick twice.
void FormCommunication::BuildLink() {
    LinkWords& words = shell_.words;
    const LinkSettings& link = shell_.link;
    traffic_ = std::make_unique<ListWidgetTraffic>(*List1);
    bufferView_ = std::make_unique<BufferViewProxy>();
    // Whether the tray is told of progress is settled here: a tray icon created after this call
    // would get nothing from these parts.
    progress_ = std::make_unique<LoadProgress>(words, link, *this, m_frmSysTray ? this : nullptr);
    parser_ = std::make_unique<ReplyParser>(
        words, link, ReplyParserSinks{*this, bufferView_.get(), connectedHandleStore(), shell_.log},
        *progress_, [this] { return msComm1_->CommPort(); });
    linkTimer_ = std::make_unique<LinkTimer>(
        words, link,
        LinkTimerParts{*msComm1_, systemClock(), queue_, *this, *traffic_,
                       m_frmSysTray ? static_cast<TraySink*>(this) : nullptr, shell_.log, *parser_,
                       *progress_});
    // Connected after linkTimer_ is set, because the slot dereferences it without a test.
    connect(Timer2, &QTimer::timeout, this, &FormCommunication::Timer2_Timer);
}

void FormCommunication::Timer2_Timer() {
    const LinkTimer::Tick tick = linkTimer_->Timer2_Timer();
    // On a running QTimer a new interval restarts the countdown; on a stopped one it is just
    // stored, so this line can't start the link again.
    Timer2->setInterval(tick.nextIntervalMs);
    if (!tick.timerEnabled)
        Timer2->stop();
    // A paused service must not search for ports, so the link's request is dropped while the pause
    // lasts.
    if (tick.startPortScan && !ServicePaused)
        Timer1->start();
}

// The indicator tick runs only while input is allowed, so Timer4 follows the same flag.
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
    // No indicator tick may judge the emptied panel. EnableUIInputs(true) starts the timer again.
    Timer4->stop();
    fieldStates = {};
    CardInputError = false;
    // A remembered card counts as coming from the handle while its box still holds it. Forgetting
    // them here keeps the old handle's cards from vouching for the same text entered for the next
    // one.
    PlacedCards = {};
    PlacedAdminCard.clear();
    // Drops a held refusal, which would otherwise keep its message and red box on the cleared
    // panel.
    ReleaseStatus();
    frmUtilityUI->ClearData();
    // Last: frames not yet sent belong to the handle that is gone.
    queue_.clear();
}

bool FormCommunication::isClosing() const {
    // The state is kept outside this object under the form's index, so the window holds no closing
    // flag of its own.
    return FormState().isClosing(FormStateIndex::FormCommunication);
}

// This and the accessors below forward to controls_, so an unknown control name is ignored here
// too.
void FormCommunication::setText(const std::string& control, const std::string& text) {
    controls_.setText(control, text);
}

std::string FormCommunication::text(const std::string& control) const {
    return controls_.text(control);
}

void FormCommunication::setForeColor(const std::string& control, ForeColor color) {
    controls_.setForeColor(control, color);
}

// Acts on a named control; the one-argument setVisible shows or hides the window itself.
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

bool FormCommunication::SendDirectCmd(const std::string& Cmd, const std::string& RespTime) {
    // This is the queue that List2 returns and that the link timer was given, so the command waits
    // behind those already queued under the queue's own rules.
    return queue_.SendDirectCmd(Cmd, RespTime);
}

} // namespace lokmar
