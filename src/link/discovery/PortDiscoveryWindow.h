#pragma once

#include <cstdint>
#include <string>

namespace lokmar {

// Back colours of the Connect / Disconnect button (0x00BBGGRR).
inline constexpr std::uint32_t kConnectButtonLinkOpen = 0x00FF00;   // green
inline constexpr std::uint32_t kConnectButtonLinkClosed = 0x80C0FF; // light orange

// The parts of the main window that the port search touches beyond MainWindowControls: the port
// list cmbCOMPort (entries are bare port numbers), the colour of cmdConnectSck and the top line
// of the traffic list List1. The window implements it over its widgets; tests record.
class PortDiscoveryWindow {
public:
    virtual ~PortDiscoveryWindow() = default;

    virtual void clearPorts() = 0;
    virtual void addPort(const std::string& entry) = 0;
    virtual int portCount() const = 0;
    virtual std::string portEntry(int index) const = 0;
    // -1 selects nothing and leaves the list's text empty.
    virtual void selectPort(int index) = 0;
    virtual std::string portText() const = 0;

    virtual void setConnectButtonBackColor(std::uint32_t color) = 0;
    // Appends text to the newest line of List1 (a connect attempt's "...OK!" / "...Failed!").
    virtual void appendToTrafficTopLine(const std::string& text) = 0;
};

} // namespace lokmar
