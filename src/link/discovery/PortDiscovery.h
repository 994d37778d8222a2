#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "link/discovery/PortDiscoveryWindow.h"
#include "link/engine/LinkLog.h"
#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"
#include "platform/CommControl.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// What the port search works with besides the shared words and the settings.
struct PortDiscoveryParts {
    CommControl& MSComm1; // the link port
    CommControl& TestCOM; // the probe port
    const Clock& clock;
    // DelayMs: waits that long while pending events run (timers, clicks, the window closing).
    std::function<void(int ms)> delayMs;
    // Lets pending events run once.
    std::function<void()> doEvents;
    MainWindowControls& window;
    PortDiscoveryWindow& ports;
    TrafficList& traffic; // List1
    TraySink* tray;       // null when there is no notification-area icon
    LinkLog& log;
    std::function<std::vector<std::string>()> enumSerialPorts; // "COM3", ... ascending
    std::function<bool()> servicePaused;                       // ServicePaused of the window
    // InitialDBonConnected of the manager identity, run after every connect attempt; empty in
    // the utility identity.
    std::function<void()> initialDbOnConnected;
};

// The search for the serial port on which a handle answers, and the opening and closing of the
// link port: TestComm, the probe, ConnectSerial, ListSerialPorts and LoadComPortList of the main
// window. Everything runs on the GUI thread; the probe's waits let events run.
class PortDiscovery {
public:
    // Interval of the probe timer TryTimer; a probe ends after three of its ticks.
    static constexpr std::chrono::milliseconds kProbeTick{1000};
    static constexpr int kProbeTicks = 3;
    // How long the link settles after opening before its state is reported.
    static constexpr int kConnectSettleMs = 500;

    PortDiscovery(LinkWords& words, AppSettings& settings, const AppMessages& messages,
                  std::string settingIniPath, PortDiscoveryParts parts);

    // The scan. A scan asked for while one runs (a timer tick during a probe's wait) is refused.
    void TestComm();
    // Timer1's tick: a scan; false when the timer must stop (link open, paused, closing).
    bool Timer1_Timer();
    void butTestCOM_Click();
    void cmdConnectSck_Click();

    // Mode "Connect" (exactly) opens the link port; any other mode closes it.
    void ConnectSerial(const std::string& port, const std::string& settings,
                       const std::string& mode, const std::string& address);
    void ListSerialPorts();
    // Fills the port list from section COM of Setting.ini and selects optAutoConnectCOM.
    // Throws when LastPort or an entry is not a number.
    void LoadComPortList();

    bool scanning() const { return scanning_; }
    const std::string& ProbeResult() const { return probeResult_; }
    int ProbeTryCount() const { return probeTryCount_; }

    // Probe timer interval; tests shorten it.
    void setProbeTick(std::chrono::milliseconds tick) { probeTick_ = tick; }

private:
    void scan();
    int probeRememberedPort(const std::string& settings);
    int probeListedPorts(const std::vector<std::string>& entries, const std::string& settings);
    void connectFoundPort(int port);
    void rememberPort(int port);
    void selectFoundPort(int port);

    bool OpenTestPort(const std::string& port, const std::string& settings);
    void closeTestPort();
    bool probe();
    void TryTimer_Timer();
    void TryCommReturn();

    bool ConnectPort(const std::string& port, const std::string& settings);

    void notice(const std::string& text);
    std::string message(int index, const std::string& serialPort) const;
    bool utility() const { return settings_.optLiteModeNoDB == 1; }
    bool scanBalloons() const {
        return settings_.optShowInSysTray == 1 && settings_.optSystrayHideScanPop != 1 &&
               parts_.tray;
    }

    LinkWords& words_;
    AppSettings& settings_;
    const AppMessages& messages_;
    std::string settingIniPath_;
    PortDiscoveryParts parts_;

    bool scanning_ = false;
    // The reason last logged for each port that could not be opened for the probe.
    std::map<std::string, std::string> openFailures_;
    int probeTryCount_ = 0;
    std::string probeResult_;
    std::chrono::milliseconds probeTick_ = kProbeTick;
};

// A port text as a port number: decimal digits with blanks around them; nullopt otherwise.
std::optional<int> PortNumberFromText(const std::string& text);

} // namespace lokmar
