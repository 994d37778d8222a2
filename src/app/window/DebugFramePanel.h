#pragma once

#include "link/fieldengine/DebugView.h"

#include <QGroupBox>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lokmar {

class UCtrlQVXButton;

// What the debug frame asks of the main window that embeds it.
struct DebugFrameHooks {
    std::function<bool(const std::string& cmd, const std::string& respTime)> sendDirectCmd;
    std::function<bool()> utilityPanelVisible;        // frmUtilityUI shown
    std::function<void(bool)> setUtilityPanelVisible; // show or hide frmUtilityUI
    std::function<void()> resetWindowSize;            // appHeightTwips x appWidthTwips
    std::function<void()> confirmCloseApplication;    // Command1 "Close"
};

// The main window's engineering area frmDEBUG "DEBUG": raw frame entry with its waiting time,
// the queue and traffic lists, and the buttons that switch between it, the configuration panel
// and the buffer view. The main window owns it as a child and fills the hooks.
class DebugFramePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit DebugFramePanel(QWidget* mainWindow, DebugFrameHooks hooks = {});

    void setHooks(DebugFrameHooks hooks) { hooks_ = std::move(hooks); }

    // Handlers, in the names of their controls.
    void Command2_Click();       // "Send"
    void cmdBufferView_Click();  // also Command3 "Buffer view"
    void cmdServiceView_Click(); // "Service View" of the configuration panel
    void cmdUtilityView_Click();
    void Command4_Click(int index);

    QListWidget* List1() const { return trafficList_; }
    QListWidget* List2() const { return queueList_; }
    QLabel* Label4() const { return queueCount_; }
    QLineEdit* txtRS485Addr() const { return busAddress_; }
    QLineEdit* txtReturnTime() const { return returnTime_; }
    QLineEdit* txtEncOutcmdStr() const { return commandBox_; }
    QPushButton* Command2() const { return send_; }
    QGroupBox* Frame6() const { return serialFrame_; }
    QGroupBox* Frame7() const { return heartbeatFrame_; }

private:
    void Apply(const ViewStep& step);
    bool RefuseUnrepresentable(std::initializer_list<std::pair<QLineEdit*, std::string>> boxes);
    BodyViews CurrentViews() const;

    DebugFrameHooks hooks_;
    QLineEdit* returnTime_;
    QLineEdit* busAddress_;
    QLineEdit* commandBox_;
    QPushButton* send_;
    QLabel* queueCount_;
    QListWidget* queueList_;
    QListWidget* trafficList_;
    QGroupBox* serialFrame_;
    QGroupBox* heartbeatFrame_;
};

} // namespace lokmar
