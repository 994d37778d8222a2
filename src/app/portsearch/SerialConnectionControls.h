#pragma once

#include "link/discovery/PortDiscoveryWindow.h"
#include "link/engine/MainWindowControls.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lokmar {

// The main window's controls of the port search: the port list cmbCOMPort, the settings box
// txtCOMSettings and the Connect button cmdConnectSck (frame "Serial Connection"), the
// heartbeat switch Check1 with its label Label39, and the picture button butTestCOM. Built into
// the frames the window gives; the traffic list List1 is the window's.
class SerialConnectionControls : public QObject, public PortDiscoveryWindow, public TrafficList {
    Q_OBJECT
public:
    SerialConnectionControls(QWidget* serialFrame, QWidget* heartbeatFrame,
                             QWidget* testButtonParent, QListWidget* trafficList);

    // PortDiscoveryWindow.
    void clearPorts() override;
    void addPort(const std::string& entry) override;
    int portCount() const override;
    std::string portEntry(int index) const override;
    void selectPort(int index) override;
    std::string portText() const override;
    void setConnectButtonBackColor(std::uint32_t color) override;
    void appendToTrafficTopLine(const std::string& text) override;

    // TrafficList: List1, newest line at the top.
    void insertTop(const std::string& line) override;
    std::string top() const override;
    int count() const override;
    void removeBottom() override;

    QComboBox* cmbCOMPort;
    QLineEdit* txtCOMSettings;
    QPushButton* cmdConnectSck;
    QCheckBox* Check1;
    QLabel* Label39;
    QWidget* butTestCOM;

private:
    QListWidget* List1_;
};

} // namespace lokmar
