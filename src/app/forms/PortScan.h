#pragma once

#include "link/discovery/PortDiscovery.h"

#include <memory>

namespace lokmar {

class FormCommunication;
class SerialConnectionControls;

// The main window's port search: Timer1 (the scan timer), the Test COM and Connect buttons and
// the port list, driven by PortDiscovery. The probe's waits let the window's events run.
class PortScan {
public:
    PortScan(FormCommunication& window, SerialConnectionControls& controls);
    ~PortScan();
    PortScan(const PortScan&) = delete;
    PortScan& operator=(const PortScan&) = delete;

    PortDiscovery& discovery() { return *discovery_; }

private:
    std::unique_ptr<PortDiscovery> discovery_;
};

} // namespace lokmar
