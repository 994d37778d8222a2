#include "link/discovery/PortDiscovery.h"

#include "core/ByteText.h"
#include "core/Ini.h"
#include "link/discovery/StoredComPorts.h"
#include "link/engine/Text.h"
#include "link/protocol/HandleCommands.h"
#include "link/protocol/ProbeAnswer.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace lokmar {

namespace {

constexpr int kMsgProbingPort = 6;
constexpr int kMsgPortNotOpened = 7;
constexpr int kMsgHandleFound = 11;
constexpr int kMsgScanStarts = 22;
constexpr int kMsgNoSerialPort = 82;
constexpr int kBalloonInfo = 1;
// The probe's wait is cut into slices so that the window's closing ends it within one slice.
constexpr std::chrono::milliseconds kProbeWaitSlice{50};

// An INI value that must be a number; a configuration error ends the caller's scan.
int configuredNumber(const std::string& key, const std::string& text) {
    if (const std::optional<int> number = PortNumberFromText(text)) {
        return *number;
    }
    throw std::invalid_argument("section COM, key " + key + ": not a number: " + text);
}

} // namespace

std::optional<int> PortNumberFromText(const std::string& text) {
    const std::string trimmed = linktext::trimBlanks(text);
    if (trimmed.empty() || trimmed.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed[0] == '-' ||
        trimmed[0] == '+') {
        return std::nullopt;
    }
    return value;
}

PortDiscovery::PortDiscovery(LinkWords& words, AppSettings& settings, const AppMessages& messages,
                             std::string settingIniPath, PortDiscoveryParts parts)
    : words_(words), settings_(settings), messages_(messages),
      settingIniPath_(std::move(settingIniPath)), parts_(std::move(parts)) {}

// --- The scan ----------------------------------------------------------------------------------

void PortDiscovery::TestComm() {
    try {
        testComm();
    } catch (const Destroyed&) {
        // The window went during the scan's waits: nothing of it is left to touch.
    }
}

void PortDiscovery::testComm() {
    // The port list, the probe port and the probe state are single; a second scan started from
    // a timer tick inside this one's waits would probe with them at the same time.
    if (scanning_) {
        return;
    }
    scanning_ = true;
    try {
        scan();
    } catch (const std::exception& error) {
        parts_.log.error("TestCommError", error.what());
    }
    try {
        closeTestPort();
    } catch (const std::exception& error) {
        parts_.log.error("TestCommError", error.what());
    }
    // Whatever ended the scan, the user can start the next one.
    parts_.window.setEnabled("butTestCOM", true);
    scanning_ = false;
}

void PortDiscovery::delayMs(int ms) {
    const std::weak_ptr<const bool> alive = alive_;
    const std::function<void(int)> delay = parts_.delayMs; // the parts may go during the wait
    delay(ms);
    if (alive.expired()) {
        throw Destroyed{};
    }
}

void PortDiscovery::doEvents() {
    const std::weak_ptr<const bool> alive = alive_;
    const std::function<void()> events = parts_.doEvents;
    events();
    if (alive.expired()) {
        throw Destroyed{};
    }
}

void PortDiscovery::scan() {
    MainWindowControls& window = parts_.window;
    if (scanBalloons()) {
        parts_.tray->ShowBalloonTip(messages_.AppMsg[kMsgScanStarts], "", kBalloonInfo,
                                    settings_.optSysIconTipsTimeOut);
    }
    ListSerialPorts();
    std::vector<std::string> entries;
    for (int i = 0; i < parts_.ports.portCount(); ++i) {
        entries.push_back(parts_.ports.portEntry(i));
    }
    window.setEnabled("butTestCOM", false);
    window.setEnabled("cmdConnectSck", false);
    window.setEnabled("cmbCOMPort", false);
    window.setText("butTestCOM", "Test COM");
    if (entries.empty()) {
        // Nothing to probe: say so rather than leave the start-up notice; the timer goes on.
        notice(messages_.AppMsg[kMsgNoSerialPort]);
        return;
    }

    if (settings_.optShowInSysTray == 1 && parts_.tray) {
        parts_.tray->setPicture(TraySink::kLinkLost);
    }
    const std::string comSettings = window.text("txtCOMSettings");
    int found = probeRememberedPort(comSettings);
    if (found == 0) {
        found = probeListedPorts(entries, comSettings);
    }
    if (found >= 1) {
        connectFoundPort(found);
    }
}

int PortDiscovery::probeRememberedPort(const std::string& comSettings) {
    int found = 0;
    closeTestPort();
    if (OpenTestPort(std::to_string(settings_.optAutoConnectCOM), comSettings) && probe()) {
        found = settings_.optAutoConnectCOM;
    }
    closeTestPort();
    // A closing window abandons the scan like the pause does, even after a positive probe:
    // the link must not open while the program shuts down.
    if (parts_.servicePaused() || parts_.window.isClosing()) {
        found = -1;
    }
    return found;
}

int PortDiscovery::probeListedPorts(const std::vector<std::string>& entries,
                                    const std::string& comSettings) {
    for (const std::string& entry : entries) {
        closeTestPort();
        const bool positive = OpenTestPort(entry, comSettings) && probe();
        closeTestPort();
        if (positive) {
            return *PortNumberFromText(entry);
        }
        if (parts_.servicePaused() || parts_.window.isClosing()) {
            break;
        }
    }
    return 0;
}

void PortDiscovery::connectFoundPort(int port) {
    MainWindowControls& window = parts_.window;
    ResetLinkAndRequestWords(words_);

    rememberPort(port);
    LoadComPortList();
    selectFoundPort(port);

    if (settings_.optAutoConnectCOM < 1) {
        window.setVisible("Label39", true);
        window.setVisible("Check1", true);
    } else {
        connectSerial(parts_.ports.portText(), window.text("txtCOMSettings"), "Connect");
        window.setValue("Check1", 1);
        window.setVisible("Label39", false);
        window.setVisible("Check1", false);
    }

    window.setText("butTestCOM", "COM " + std::to_string(port));
    const std::string found = message(kMsgHandleFound, std::to_string(port));
    notice(found);
    if (settings_.optShowInSysTray == 1 && parts_.tray) {
        if (settings_.optSystrayHideScanPop != 1) {
            parts_.tray->ShowBalloonTip(found, "", kBalloonInfo, settings_.optSysIconTipsTimeOut);
        }
        parts_.tray->setPicture(TraySink::kFullReadComplete);
    }
}

// The found port is used whatever the disk says: a settings file that cannot be written (full
// disk, read-only folder) only costs the next start its head start.
void PortDiscovery::rememberPort(int port) {
    if (settings_.optAutoConnectCOM == port) {
        return;
    }
    settings_.optAutoConnectCOM = port;
    if (WriteIniValue("Application", "optAutoConnectCOM", std::to_string(port), settingIniPath_) ==
        0) {
        parts_.log.error("TestCommError", "optAutoConnectCOM=" + std::to_string(port) +
                                              " could not be written to " + settingIniPath_);
    }
}

// A handle answered on a port that section COM does not list: the port joins the list, so the
// link opens where the handle is instead of failing on an empty selection.
void PortDiscovery::selectFoundPort(int port) {
    PortDiscoveryWindow& ports = parts_.ports;
    for (int i = 0; i < ports.portCount(); ++i) {
        if (PortNumberFromText(ports.portEntry(i)) == port) {
            ports.selectPort(i);
            return;
        }
    }
    ports.addPort(std::to_string(port));
    ports.selectPort(ports.portCount() - 1);
}

void PortDiscovery::ListSerialPorts() {
    const std::vector<std::string> names = parts_.enumSerialPorts();
    if (names.empty()) {
        return;
    }
    parts_.ports.clearPorts();
    for (const std::string& name : names) {
        parts_.ports.addPort(linktext::replaceAll(name, "COM", ""));
    }
    parts_.ports.selectPort(0);
}

void PortDiscovery::LoadComPortList() {
    const std::vector<std::string> stored = ReadStoredComPorts(settingIniPath_);
    PortDiscoveryWindow& ports = parts_.ports;
    ports.clearPorts();
    int remembered = -1;
    for (int n = 1; n <= static_cast<int>(stored.size()); ++n) {
        // A remembered "0" stands for the port of its own position.
        const std::string entry = stored[n - 1] == "0" ? std::to_string(n) : stored[n - 1];
        ports.addPort(entry);
        if (configuredNumber("Option" + std::to_string(n), entry) == settings_.optAutoConnectCOM) {
            remembered = n - 1;
        }
    }
    ports.selectPort(remembered);
    parts_.window.setEnabled("Check1", remembered >= 0);
}

// --- The probe ---------------------------------------------------------------------------------

namespace {

// A port's failure without the "COMn: " that names the port again.
std::string PortFailureCause(const std::string& what, const std::string& port) {
    const std::string named = "COM" + port + ": ";
    return what.rfind(named, 0) == 0 ? what.substr(named.size()) : what;
}

} // namespace

bool PortDiscovery::OpenTestPort(const std::string& port, const std::string& comSettings) {
    notice(message(kMsgProbingPort, port));
    doEvents();
    try {
        const std::optional<int> number = PortNumberFromText(port);
        if (!number) {
            throw CommError("not a port number: " + port);
        }
        parts_.TestCOM.setCommPort(*number);
        parts_.TestCOM.setSettings(comSettings);
        parts_.TestCOM.setPortOpen(true);
        openFailures_.erase(port);
        return true;
    } catch (const std::exception& error) {
        // Shown on every scan; the reason (missing, in use, no permission) goes to the error
        // log once per port until it changes, so a scan every few seconds does not flood it.
        // Port 0 is no port: nothing is remembered yet.
        std::string& logged = openFailures_[port];
        if (port != "0" && logged != error.what()) {
            logged = error.what();
            parts_.log.error("OpenTestPortError", logged);
        }
        // The message says which port; its cause (in use, no permission, gone) follows it.
        notice(message(kMsgPortNotOpened, port) + " (" + PortFailureCause(error.what(), port) +
               ")");
        doEvents();
        return false;
    }
}

void PortDiscovery::closeTestPort() {
    if (parts_.TestCOM.PortOpen()) {
        parts_.TestCOM.setPortOpen(false);
    }
}

bool PortDiscovery::probe() {
    probeResult_.clear();
    probeReceived_.clear();
    parts_.TestCOM.Output(CPureXXtoBytes(CMixXXtoPureXX(ProbeFrame)));
    doEvents();
    probeTryCount_ = 0;
    const Clock& clock = parts_.clock;
    auto nextTick = clock.steadyNow() + probeTick_;
    while (probeTryCount_ < kProbeTicks) {
        if (parts_.window.isClosing()) {
            probeTryCount_ = kProbeTicks;
            break;
        }
        const auto now = clock.steadyNow();
        if (now >= nextTick) {
            TryTimer_Timer();
            nextTick += probeTick_;
            continue;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(nextTick - now);
        delayMs(static_cast<int>(std::min(remaining, kProbeWaitSlice).count()));
    }
    return probeResult_ == "OK";
}

void PortDiscovery::TryTimer_Timer() {
    ++probeTryCount_;
    if (parts_.TestCOM.PortOpen() && parts_.TestCOM.InBufferCount() > 0) {
        TryCommReturn();
    }
}

void PortDiscovery::TryCommReturn() {
    ++probeTryCount_;
    try {
        // An answer may come in parts over several reads, behind noise, or with bytes after it;
        // once seen, nothing that follows takes it back.
        probeReceived_ += parts_.TestCOM.Input();
        if (probeResult_ != "OK") {
            probeResult_ = IsProbeAnswer(probeReceived_) ? "OK" : "NA";
        }
    } catch (const std::exception& error) {
        if (probeResult_ != "OK") {
            probeResult_ = "NA";
        }
        parts_.log.error("TryCommReturnError", error.what());
    }
}

// --- Timer and buttons -------------------------------------------------------------------------

bool PortDiscovery::Timer1_Timer() {
    try {
        try {
            testComm();
            return !(parts_.MSComm1.PortOpen() || parts_.servicePaused() ||
                     parts_.window.isClosing());
        } catch (const std::exception& error) {
            parts_.log.error("Timer1Error", error.what());
        }
        return !parts_.window.isClosing();
    } catch (const Destroyed&) {
        return false;
    }
}

void PortDiscovery::butTestCOM_Click() {
    try {
        if (!parts_.MSComm1.PortOpen()) {
            testComm();
        }
    } catch (const std::exception& error) {
        parts_.log.error("butTestCOMError", error.what());
    } catch (const Destroyed&) {
    }
}

void PortDiscovery::cmdConnectSck_Click() {
    MainWindowControls& window = parts_.window;
    ConnectSerial(parts_.ports.portText(), window.text("txtCOMSettings"),
                  window.text("cmdConnectSck"), window.text("txtRS485Addr"));
}

// --- The link port -----------------------------------------------------------------------------

void PortDiscovery::ConnectSerial(const std::string& port, const std::string& comSettings,
                                  const std::string& mode, const std::string&) {
    try {
        connectSerial(port, comSettings, mode);
    } catch (const Destroyed&) {
    }
}

void PortDiscovery::connectSerial(const std::string& port, const std::string& comSettings,
                                  const std::string& mode) {
    MainWindowControls& window = parts_.window;
    try {
        if (mode == "Connect") {
            if (parts_.MSComm1.PortOpen()) {
                parts_.MSComm1.setPortOpen(false);
            }
            window.setEnabled("Timer2", true);
            window.setEnabled("cmbCOMPort", false);
            window.setEnabled("txtCOMSettings", false);
            if (ConnectPort(port, comSettings)) {
                window.setText("cmdConnectSck", "Disconnect");
                parts_.ports.setConnectButtonBackColor(kConnectButtonLinkOpen);
                delayMs(kConnectSettleMs);
                const bool open = parts_.MSComm1.PortOpen();
                parts_.ports.appendToTrafficTopLine(open ? "...OK!" : "...Failed!");
                window.setEnabled("Command2", open);
                window.setEnabled("Check1", open);
            }
            if (!utility() && parts_.initialDbOnConnected) {
                const std::function<void()> initialDb = parts_.initialDbOnConnected;
                initialDb(); // last: it may run events in which this object goes
            }
            return;
        }
        window.setEnabled("Timer2", false);
        if (parts_.MSComm1.PortOpen()) {
            parts_.MSComm1.setPortOpen(false);
        }
        window.setText("cmdConnectSck", "Connect");
        parts_.ports.setConnectButtonBackColor(kConnectButtonLinkClosed);
        window.setEnabled("Check1", false);
        window.setEnabled("cmbCOMPort", true);
        window.setEnabled("txtCOMSettings", true);
    } catch (const std::exception& error) {
        parts_.log.error("ConnectSerialError", error.what());
    }
}

bool PortDiscovery::ConnectPort(const std::string& port, const std::string& comSettings) {
    parts_.traffic.insertTop("Conntecting COM " + port);
    try {
        const std::optional<int> number = PortNumberFromText(port);
        if (!number) {
            throw CommError("not a port number: \"" + port + "\"");
        }
        parts_.MSComm1.setCommPort(*number);
        parts_.MSComm1.setSettings(comSettings);
        parts_.MSComm1.setPortOpen(true);
        return true;
    } catch (const std::exception& error) {
        MainWindowControls& window = parts_.window;
        parts_.ports.appendToTrafficTopLine("...Failed!");
        window.setEnabled("Command2", false);
        window.setEnabled("Check1", false);
        window.setEnabled("Timer2", false);
        window.setText("cmdConnectSck", "Connect");
        parts_.ports.setConnectButtonBackColor(kConnectButtonLinkClosed);
        parts_.log.error("ConnectPortError", error.what());
        return false;
    }
}

// --- Notices -----------------------------------------------------------------------------------

void PortDiscovery::notice(const std::string& text) {
    parts_.window.setText("labNotics", text);
    if (utility()) {
        parts_.window.setText("labUtility(16)", text);
    }
}

std::string PortDiscovery::message(int index, const std::string& serialPort) const {
    return linktext::replaceAll(messages_.AppMsg[index], "[SerialPort]", serialPort);
}

} // namespace lokmar
