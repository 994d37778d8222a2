/*
 * Sets up the buffer view window and drives its two timers. The constructor builds the widgets,
 * then the timers, then the engine, and ends with Form_Load, which fills them and may start
 * timer2_. Timer1_Timer stores finished reads, either from the shared words or through a wired
 * callback; Timer2_Timer refreshes the status boxes and then runs the wired broker tick. Both look
 * up bufferViewWiring() on each tick, and each stops its own timer once the form is marked as
 * closing.
 */
#include "app/manager/FormDBControl.h"

#include "app/manager/BufferViewParts.h"
#include "app/widgets/ControlNames.h"
#include "core/AppSettings.h"
#include "link/fieldengine/ModelDefaults.h"
#include "link/fieldengine/SyncTimer.h"
#include "ui/forms/FormState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace lokmar {

using namespace bufferview;

namespace {

constexpr int SyncTimerIntervalMs = 1000;
constexpr int BrokerTimerIntervalMs = 1000;

// The program's words when no main window wired its own (a buffer view on its own in tests).
LinkWords& FallbackWords() {
    static LinkWords words;
    return words;
}

CommandQueue& FallbackQueue() {
    static CommandQueue queue;
    return queue;
}

} // namespace

// One wiring for the whole process, made on first use. The callbacks are looked up when they are
// needed, but the engine gets its words and queue once, in the form's constructor, so those two
// must be set before the form is created.
BufferViewWiring& bufferViewWiring() {
    static BufferViewWiring wiring;
    return wiring;
}

FormDBControl::FormDBControl() : Form(FormStateIndex::FormDBControl) {
    setObjectName(QStringLiteral("FormDBControl"));
    setWindowTitle(QStringLiteral("Buffer View (DEBUG mode)"));
    const AppSettings& settings = appSettings();
    // A widget not yet shown gets its resize event only when it is about to be shown, so
    // resizeEvent finds frame_ and cardList_ already built.
    resize(TwipsToPixels(15150 + kRightColumnsShift, settings.Screen_TwipsPerPixelX),
           TwipsToPixels(10200, settings.Screen_TwipsPerPixelY));

    frame_ = Make<QGroupBox>(this, "frmStandaloneDLX4", 120, 120, 14910 + kRightColumnsShift, 9460);
    static_cast<QGroupBox*>(frame_)->setTitle(QStringLiteral("Standalone Handle"));
    BuildLists();
    BuildCommands();
    BuildDatabaseBox();
    BuildInitialisationPanel();
    BuildStatusAndRequestFrames();
    // A child of the window, not of frame_, whose area it lies in; being created after frame_, it
    // is stacked above it and stays clickable.
    auto* hide = MakeButton(this, "Command1", "Hide", 6240, 2640, 2535);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(SyncTimerIntervalMs);
    connect(timer1_, &QTimer::timeout, this, &FormDBControl::Timer1_Timer);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(BrokerTimerIntervalMs);
    connect(timer2_, &QTimer::timeout, this, &FormDBControl::Timer2_Timer);

    // Comes after the timers because the engine receives this form as its host and can call
    // EnableSyncTimer, which uses timer1_. Form_Load must follow, once everything exists.
    engine_ = std::make_unique<FieldEngine>(words(), appSettings(), modelTable(), queue(), *this);
    engine_->SetFactoryCodes(LoadFactoryCodes(appPaths().SettingIniPath));
    Form_Load();
}

FormDBControl::~FormDBControl() = default;

LinkWords& FormDBControl::words() const {
    LinkWords* words = bufferViewWiring().words;
    return words ? *words : FallbackWords();
}

CommandQueue& FormDBControl::queue() const {
    CommandQueue* queue = bufferViewWiring().queue;
    return queue ? *queue : FallbackQueue();
}

void FormDBControl::Form_Load() {
    FormState()(FormStateIndex::FormDBControl) = FormLoaded;
    ShowDBConnectionInfo();
    FillModelList();
    LoadDLX4StandaloneHandleCfg();
    ShowFieldValues();
    ShowCardSlots();
    if (monitorRequests_->isChecked() && !timer2_->isActive()) {
        timer2_->start();
    }
}

void FormDBControl::Form_QueryUnload(bool&) {
    FormState()(FormStateIndex::FormDBControl) = FormClosing;
    timer1_->stop();
    timer2_->stop();
}

void FormDBControl::Form_Unload() {}

void FormDBControl::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    if (isMinimized()) {
        return;
    }
    const QRect frame = frame_->geometry();
    // The left margin is kept on both sides: with the frame at x = 8, a window 1000 pixels wide
    // gives a frame of 984. The frame is resized first because the card list below takes its
    // height from it; max keeps a tiny window from asking for a negative size.
    frame_->resize(std::max(0, width() - 2 * frame.left()),
                   std::max(0, height() - 2 * frame.top() -
                                   TwipsToPixels(500, appSettings().Screen_TwipsPerPixelY)));
    const int cardTop = cardList_->geometry().top();
    cardList_->resize(cardList_->width(),
                      std::max(0, frame_->height() - cardTop -
                                      TwipsToPixels(255, appSettings().Screen_TwipsPerPixelY)));
}

void FormDBControl::Timer1_Timer() {
    // A read that finished in the closing tick is still stored; only then does the timer stop.
    if (appSettings().optLiteModeNoDB == 1) {
        SyncTimerTickWithoutDatabase(words());
    } else if (bufferViewWiring().managerSyncTick) {
        bufferViewWiring().managerSyncTick();
    }
    if (FormState().isClosing(FormStateIndex::FormDBControl)) {
        timer1_->stop();
    }
}

// The request broker's tick, with the status display the engineer sees.
void FormDBControl::Timer2_Timer() {
    // Joins state and interval without a space: a running 1000 ms timer reads "True1000".
    const auto timerText = [](const QTimer* timer) {
        return QStringLiteral("%1%2")
            .arg(timer->isActive() ? QStringLiteral("True") : QStringLiteral("False"))
            .arg(timer->interval());
    };
    frame3_->setTitle(QStringLiteral("Timer2=Enabled, interval=%1").arg(timer2_->interval()));
    const LinkWords& shared = words();
    const QString status[] = {QString::number(shared.link.UpdateHandleConnectedFlag),
                              QString::number(shared.link.HandleConnectionFlag),
                              QString::number(WebJobDigit(shared.jobs.Proc_setHandleFlag)),
                              timerText(timer1_), timerText(timer2_)};
    for (int i = 0; i < 5; ++i) {
        if (auto* box = frame3_->findChild<QLineEdit*>(IndexedName("Text6", i))) {
            box->setText(status[i]);
        }
    }
    // Runs after the boxes are filled, so they show the flags as they stood before this tick's
    // broker work.
    if (appSettings().optLiteModeNoDB != 1 && bufferViewWiring().brokerTick) {
        bufferViewWiring().brokerTick();
    }
    if (FormState().isClosing(FormStateIndex::FormDBControl)) {
        timer2_->stop();
        frame3_->setTitle(QStringLiteral("Timer2=Disabled, interval=%1").arg(timer2_->interval()));
    }
}

} // namespace lokmar
