/*
 * Builds the debug frame with its entry boxes, lists and view buttons, and turns clicks into
 * queued commands or view changes. Sending converts the two boxes to bytes, refuses text that has
 * no byte form, then hands the rest to the hook or, without one, to the shared queue. A view
 * button passes the current visibility to a free function that decides the next step, and Apply
 * carries that step out. Whatever concerns the main window goes through the hooks, each tested
 * before it is called because any may be empty.
 */
#include "app/window/DebugFramePanel.h"

#include "app/manager/FormDBControl.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace lokmar {
namespace {

// Used both for the first placement and when Apply moves the frame back. At 15 twips per pixel it
// comes to 136 pixels.
constexpr int FrameTopTwips = 2040;

int PixelsX(int twips) {
    return TwipsToPixels(twips, appSettings().Screen_TwipsPerPixelX);
}

int PixelsY(int twips) {
    return TwipsToPixels(twips, appSettings().Screen_TwipsPerPixelY);
}

// Positions and sizes are in twips relative to the parent, which also owns the new widget. The
// object name lets the control be found by name later.
template <class W>
W* Make(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(PixelsX(left), PixelsY(top), PixelsX(width), PixelsY(height));
    return widget;
}

} // namespace

// The pointers to the controls have no initial values in the class, so each must be assigned here
// before an accessor is used.
DebugFramePanel::DebugFramePanel(QWidget* mainWindow, DebugFrameHooks hooks)
    : QGroupBox(mainWindow), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmDEBUG"));
    setTitle(QStringLiteral("DEBUG"));
    // Shown over the configuration panel, which must not show through.
    setAutoFillBackground(true);
    setGeometry(0, PixelsY(FrameTopTwips), PixelsX(12255), PixelsY(6135));

    returnTime_ = Make<QLineEdit>(this, "txtReturnTime", 240, 360, 855, 375);
    returnTime_->setText(QStringLiteral("1000"));
    busAddress_ = Make<QLineEdit>(this, "txtRS485Addr", 1200, 360, 495, 375);
    busAddress_->setText(QStringLiteral("00"));
    send_ = Make<QPushButton>(this, "Command2", 1800, 360, 1455, 375);
    send_->setText(QStringLiteral("Send"));
    send_->setStyleSheet(QStringLiteral("background: #FFFFC0"));
    connect(send_, &QPushButton::clicked, this, &DebugFramePanel::Command2_Click);
    queueCount_ = Make<QLabel>(this, "Label4", 6360, 480, 735, 255);
    commandBox_ = Make<QLineEdit>(this, "txtEncOutcmdStr", 240, 720, 6855, 975);
    commandBox_->setStyleSheet(QStringLiteral("background: #FFFFC0"));
    // textEdited fires for typing but not for setText, so text the program writes leaves a red box
    // red.
    for (QLineEdit* box : {returnTime_, commandBox_})
        connect(box, &QLineEdit::textEdited, box,
                [box] { UtilityConfigPanel::SetTextRed(box, false); });
    commandBox_->setToolTip(QStringLiteral(
        "<NN>: Char with hex code NN, [xx]: variable convertable by cmd header.( Syntax check )"));
    queueList_ = Make<QListWidget>(this, "List2", 240, 1800, 6855, 645);
    queueList_->setStyleSheet(QStringLiteral("color: white; background: black"));
    trafficList_ = Make<QListWidget>(this, "List1", 240, 2520, 11895, 3420);
    trafficList_->setStyleSheet(QStringLiteral("color: #00FF00; background: black"));
    trafficList_->setFont(QFont(QStringLiteral("Courier New")));

    struct ViewButton {
        const char* name;
        const char* caption;
        int top;
        std::function<void()> action;
    };
    // The actions capture only this, and connect copies them, so the array may go when the
    // constructor ends. The hooks are looked up at the click, which lets setHooks replace them
    // after construction.
    const ViewButton buttons[] = {
        {"Command4(0)", "Service view", 240, [this] { Command4_Click(0); }},
        {"Command3", "Buffer view", 600, [this] { cmdBufferView_Click(); }},
        {"Command4(1)", "Debug view", 960, [this] { Command4_Click(1); }},
        {"Command1", "Close", 1320,
         [this] {
             if (hooks_.confirmCloseApplication) {
                 hooks_.confirmCloseApplication();
             }
         }},
        {"cmdUtilityView", "Utility View", 1680, [this] { cmdUtilityView_Click(); }},
    };
    for (const ViewButton& spec : buttons) {
        // Tops step by 360 twips and a button is 300 high, which leaves a gap of 60, or 4 pixels
        // at 15 twips per pixel.
        auto* button = Make<UCtrlQVXButton>(this, spec.name, 10680, spec.top, 1440, 300);
        button->SetButtonCaption(QString::fromLatin1(spec.caption));
        connect(button, &UCtrlQVXButton::Click, this, spec.action);
    }

    // Its label says "Auto send Loop cmd:" already; a title repeating it read twice.
    heartbeatFrame_ = Make<QGroupBox>(this, "Frame7", 7200, 0, 3375, 1215);
    serialFrame_ = Make<QGroupBox>(this, "Frame6", 7200, 1200, 3375, 1215);
    serialFrame_->setTitle(QStringLiteral("Serial Connection"));
    // An explicit hide makes isHidden true from the start, which is what CurrentViews reads.
    hide();
}

// An empty command is dropped silently; an empty waiting time is passed on as it stands.
void DebugFramePanel::Command2_Click() {
    const std::string typed = Bytes(commandBox_->text());
    if (typed.empty()) {
        return;
    }
    // The queue reads the typed text as byte-text itself; decoding it here as well would turn a
    // typed "<3C>41>" into "A".
    const std::string wait = Bytes(returnTime_->text());
    // Both boxes are checked before anything is queued, so a bad waiting time also holds back a
    // good command.
    if (RefuseUnrepresentable({{commandBox_, typed}, {returnTime_, wait}})) {
        return;
    }
    // The hook takes precedence over the shared queue, so a command is handed over once. With
    // neither present the click has no effect.
    if (hooks_.sendDirectCmd) {
        hooks_.sendDirectCmd(typed, wait);
    } else if (CommandQueue* queue = bufferViewWiring().queue) {
        queue->SendDirectCmd(typed, wait);
    }
}

// A character outside Latin-1 has no byte: a box holding one sends nothing. The box turns red
// until it is edited, and the refusal is logged.
bool DebugFramePanel::RefuseUnrepresentable(
    std::initializer_list<std::pair<QLineEdit*, std::string>> boxes) {
    bool refused = false;
    // The loop goes on after the first refusal, so two bad boxes both turn red and are logged
    // separately.
    for (const auto& [box, bytes] : boxes) {
        // The test runs on the very bytes that would be queued, not on the text in the box.
        if (bytes.find(kUnrepresentable) == std::string::npos) {
            continue;
        }
        refused = true;
        UtilityConfigPanel::SetTextRed(box, true);
        TrapError("FormCommunication", "Command2_ClickError",
                  box->objectName().toStdString() +
                      " holds a character outside Latin-1, which no frame can carry; nothing was "
                      "queued");
    }
    return refused;
}

void DebugFramePanel::cmdBufferView_Click() {
    // The flag is raised before the window is shown. Without the words the window still opens.
    if (LinkWords* words = bufferViewWiring().words) {
        words->panel.BufferViewUpdate = true;
    }
    FormDBControl& bufferView = Forms::Default<FormDBControl>();
    // raise is needed as well, since show does nothing for a window that is already open behind
    // others.
    bufferView.show();
    bufferView.raise();
}

BodyViews DebugFramePanel::CurrentViews() const {
    // isHidden tells whether the frame itself was hidden; isVisible would also be false while the
    // whole main window is hidden. Without a hook the utility panel counts as not shown.
    return {!isHidden(), hooks_.utilityPanelVisible ? hooks_.utilityPanelVisible() : false};
}

// The window size is reset first, because widening the list reads the parent's width.
void DebugFramePanel::Apply(const ViewStep& step) {
    if (step.resetWindowSize && hooks_.resetWindowSize) {
        hooks_.resetWindowSize();
    }
    if (step.placeDebugFrame) {
        move(0, PixelsY(FrameTopTwips));
    }
    if (step.widenTrafficList && parentWidget()) {
        // The list spans the window; its frame grows with it, or the frame's border would cut
        // the list's right part off.
        resize(parentWidget()->width(), height());
        // width() already holds the new frame width here. The left margin is repeated on the
        // right: with the list at x = 16 in a 1024 pixel frame it becomes 992 wide.
        trafficList_->resize(width() - 2 * trafficList_->x(), trafficList_->height());
    }
    setVisible(step.views.debugFrame);
    if (hooks_.setUtilityPanelVisible) {
        hooks_.setUtilityPanelVisible(step.views.utilityPanel);
    }
}

void DebugFramePanel::cmdServiceView_Click() {
    // The lokmar:: prefix selects the free function that decides the step; the bare name would
    // find this member instead.
    Apply(lokmar::cmdServiceView_Click(CurrentViews()));
}

void DebugFramePanel::cmdUtilityView_Click() {
    Apply(lokmar::cmdUtilityView_Click(CurrentViews()));
}

// Index 0 comes from the "Service view" button and 1 from "Debug view".
void DebugFramePanel::Command4_Click(int index) {
    Apply(lokmar::Command4_Click(CurrentViews(), index));
}

} // namespace lokmar
