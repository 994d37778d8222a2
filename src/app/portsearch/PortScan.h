#pragma once

#include "link/discovery/PortDiscovery.h"

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace lokmar {

class SerialConnectionControls;

// What the port search uses of the main window that owns it.
struct PortScanWindow {
    QWidget& form; // the window: the scan's context, which its waits may end
    MainWindowControls& controls;
    TraySink* tray;
    CommControl& MSComm1;
    CommControl& TestCOM;
    QTimer& Timer1;                      // the scan timer
    std::function<bool()> servicePaused; // ServicePaused of the window
    std::function<void()> initialDbOnConnected;
};

// The main window's port search: Timer1 (the scan timer), the Test COM and Connect buttons and
// the port list, driven by PortDiscovery. The probe's waits let the window's events run.
class PortScan {
public:
    PortScan(PortScanWindow window, SerialConnectionControls& controls);
    ~PortScan();
    PortScan(const PortScan&) = delete;
    PortScan& operator=(const PortScan&) = delete;

    PortDiscovery& discovery() { return *discovery_; }

private:
    std::unique_ptr<PortDiscovery> discovery_;
};

} // namespace lokmar
