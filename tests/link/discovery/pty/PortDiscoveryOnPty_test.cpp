// The port search against simulated handles on pseudo-terminals, through the real serial
// controls and the dosdevices map of a temporary program folder.
#include "link/discovery/PortDiscovery.h"

#include "core/Ini.h"
#include "core/mSerialPortSearch.h"
#include "link/discovery/RecordingWindow.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;

// Prints nothing but keeps the errors as "tag: message", so a test can check the reason for a
// failed open; I/O lines are dropped.
struct NoLog : LinkLog {
    std::vector<std::string> errors;
    void error(const std::string& tag, const std::string& m) override {
        errors.push_back(tag + ": " + m);
    }
    void ioLine(const std::string&) override {}
};

// Field 0 is the one the probe reads, so the ID set here is what the simulated handle gives when
// the search asks who is there.
sim::HandleState handleWithId(const std::string& id) {
    sim::HandleState state;
    state.setField(0, id);
    return state;
}

// One port search of the utility identity over the real serial controls of a program folder,
// its waits slept for real; the ports are the folder's dosdevices unless a test names them.
struct PtyScan {
    // An empty `ports` means the search lists the ports found in the program folder; a test passes
    // its own function to fix the list, whatever the folder holds.
    PtyScan(const std::filesystem::path& programFolder, const std::string& settingIni,
            int rememberedPort, std::function<std::vector<std::string>()> ports = {})
        : link(programFolder), probePort(programFolder) {
        window.texts["txtCOMSettings"] = "9600,n,8,1";
        settings.optLiteModeNoDB = 1;
        settings.optAutoConnectCOM = rememberedPort;
        messages.AppMsg[7] = "COM[SerialPort] cannot be opened.";
        if (!ports)
            ports = [programFolder] { return EnumSerialPorts(programFolder); };
        // Built last, after the settings, texts and port list it works with have been filled in.
        // The same window object fills three of the parts, and both serial controls come from the
        // same program folder.
        discovery = std::make_unique<PortDiscovery>(
            words, settings, messages, settingIni,
            PortDiscoveryParts{
                link,
                probePort,
                systemClock(),
                [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
                [] {},
                window,
                window,
                window,
                nullptr,
                log,
                std::move(ports),
                [] { return false; },
                {}});
    }

    // The members handed to the search are declared ahead of `discovery`; members are destroyed in
    // reverse order, so the search goes away before the controls, window and log it was given.
    CommControl link;
    CommControl probePort;
    testing::RecordingWindow window;
    NoLog log;
    LinkWords words;
    AppSettings settings;
    AppMessages messages;
    std::unique_ptr<PortDiscovery> discovery;
};

// Follows a whole search: COM3 is remembered but silent, so it costs one probe as the remembered
// port and another when the list reaches it, and then COM7 answers. The link must end up open on
// COM7 with that number stored for the next start.
TEST(PortDiscoveryOnPty, SilentRememberedPortIsProbedTwiceAndTheHandleIsFoundOnTheNext) {
    test::TempFolder folder;
    std::filesystem::create_directory(folder / "dosdevices");
    const std::string settingIni = (folder / "Setting.ini").string();
    // The file starts with 3 as the remembered port, so reading back "7" at the end proves that
    // the search wrote it.
    std::ofstream(settingIni)
        << "[Application]\r\noptAutoConnectCOM=3\r\n"
           "[COM]\r\nLastPort=8\r\nOption1=0\r\nOption2=0\r\nOption3=0\r\n"
           "Option4=0\r\nOption5=0\r\nOption6=0\r\nOption7=0\r\nOption8=0\r\n";
    sim::SimulatedHandle silent(folder / "dosdevices", 3);
    // The fault is set before start(), so that even the first probe goes unanswered.
    silent.updateFaults([](sim::Faults& f) { f.silent = true; });
    silent.start();
    sim::SimulatedHandle handle(folder / "dosdevices", 7, handleWithId("LMID-0000000007A"));
    handle.start();

    PtyScan scan(folder.path(), settingIni, 3);
    CommControl& link = scan.link;
    CommControl& probePort = scan.probePort;
    testing::RecordingWindow& window = scan.window;
    NoLog& log = scan.log;
    PortDiscovery& discovery = *scan.discovery;
    // Waits are really slept here, so the tick sets how long the silent port holds up the test.
    discovery.setProbeTick(200ms);

    EXPECT_FALSE(discovery.Timer1_Timer()) << "the link is open, the scan timer stops";

    EXPECT_EQ(silent.received().size(), 2u) << "remembered port, then again from the list";
    ASSERT_EQ(handle.received().size(), 1u);
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows;
    // joined, the digits of "710100" would become part of the escape.
    EXPECT_EQ(handle.received()[0].bytes, "\x11\x02"
                                          "710100\x03\r\n");
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(link.CommPort(), 7);
    // The probing control must have let go of its port, leaving only the link control open.
    EXPECT_FALSE(probePort.PortOpen());
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", settingIni), "7");
    EXPECT_EQ(window.portText(), "7");
    EXPECT_EQ(window.traffic.at(0), "Conntecting COM 7...OK!");
    // front() is evaluated only when the check fails, that is when the list has an entry, so an
    // empty log does no harm.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();

    // The link port carries the handle's traffic from here on.
    link.Output("\x11\x02"
                "710100\x03\r\n");
    // The count includes the answer to the probe: one reply was sent during the search, and the
    // second is the one to the frame written just above.
    ASSERT_TRUE(handle.waitForSent(2, 30s));
}

// Each case remembers another port that fails to open for its own reason, while the port list
// always holds just the busy COM4. The first logged error therefore belongs to the remembered
// port, and the notice on the window to COM4, which is tried last.
TEST(PortDiscoveryOnPty, APortThatCannotBeOpenedShowsMessage7AndLogsWhy) {
    test::TempFolder folder;
    std::filesystem::create_directory(folder / "dosdevices");
    const std::string settingIni = (folder / "Setting.ini").string();
    std::ofstream(settingIni) << "[Application]\r\noptAutoConnectCOM=0\r\n";
    sim::SimulatedHandle handle(folder / "dosdevices", 4, handleWithId("LMID-0000000004A"));
    handle.start();
    // Stays open for the whole test, so COM4 is busy in every case of the loop.
    CommControl otherProgram(folder.path()); // holds COM4 as another program would
    otherProgram.setCommPort(4);
    otherProgram.setPortOpen(true);
    // A link whose target does not exist: COM5 has an entry in the map but no device behind it,
    // unlike COM6, which has no entry at all.
    std::filesystem::create_symlink(folder / "gone", folder / "dosdevices" / "com5");

    struct Case {
        std::string port;
        std::string reason;
    };
    const Case cases[] = {
        {"4", "port is in use"}, {"5", "no such device"}, {"6", "no such serial port"}};
    for (const Case& c : cases) {
        // A fresh scan for each case gives an empty log and window, so front() below is this
        // case's own first error.
        PtyScan scan(folder.path(), settingIni, std::stoi(c.port),
                     [] { return std::vector<std::string>{"COM4"}; });
        const testing::RecordingWindow& window = scan.window;
        const NoLog& log = scan.log;
        PortDiscovery& discovery = *scan.discovery;
        discovery.TestComm();
        // The last port tried is the busy COM4, and the notice says so.
        const std::string notice = window.text("labNotics");
        // rfind() with position 0 can match only at the start, so a result of 0 means that the
        // notice begins with this text.
        EXPECT_EQ(notice.rfind("COM4 cannot be opened. (", 0), 0u) << notice;
        EXPECT_NE(notice.find("port is in use)"), std::string::npos) << notice;
        ASSERT_FALSE(log.errors.empty()) << c.port;
        EXPECT_EQ(log.errors.front().rfind("OpenTestPortError: COM" + c.port + ": ", 0), 0u)
            << log.errors.front();
        EXPECT_NE(log.errors.front().find(c.reason), std::string::npos) << log.errors.front();
    }
    // The handle behind COM4 is running and would have recorded a probe, so an empty list shows
    // that nothing was written while the other control held the port.
    EXPECT_TRUE(handle.received().empty()) << "no probe reached the busy port";
}

} // namespace
} // namespace lokmar
