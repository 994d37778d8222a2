/*
 * Runs the serial port search against scripted ports, a stepped clock and a recording window, so
 * scans that last seconds need no hardware and no real waiting. The fixture holds the shared parts
 * and make() builds a search over them; a test then starts a scan by a direct call, a timer tick
 * or the test button, and compares what was probed, shown, logged and stored. The wait handed to
 * the search moves the clock and then runs a hook, which is where tests close the window, pause
 * the scan, nest a tick or destroy the search.
 */
#include "link/discovery/PortDiscovery.h"

#include "core/Ini.h"
#include "link/discovery/RecordingWindow.h"
#include "link/discovery/ScriptedPorts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/resource.h>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using testing::ProbeAnswerBytes;

// The literal is split because a hex escape takes in the hex digits that follow it: written in one
// piece, \x02 would swallow 710100.
const std::string kProbeBytes = "\x11\x02"
                                "710100\x03\r\n";

// Keeps only the tags, so tests compare which failures were logged and not their wording.
struct RecordingLog : LinkLog {
    std::vector<std::string> errors; // tags
    void error(const std::string& tag, const std::string&) override { errors.push_back(tag); }
    void ioLine(const std::string&) override {}
};

struct RecordingTray : TraySink {
    std::vector<int> pictures;
    std::vector<std::string> balloons;
    void setPicture(Picture picture) override { pictures.push_back(picture); }
    void ShowBalloonTip(const std::string& message, const std::string&, int, int) override {
        balloons.push_back(message);
    }
};

// The order of the members matters. The bus is built on the clock and the ports on the bus, and
// the search comes last so that it is destroyed first, while the parts it works with still exist.
struct Discovery : ::testing::Test {
    test::TempFolder folder;
    std::string settingIni = (folder / "Setting.ini").string();
    testing::SteppedClock clock;
    testing::ScriptedBus bus{clock};
    testing::ScriptedPort link{bus};
    testing::ScriptedPort probePort{bus};
    testing::RecordingWindow window;
    RecordingLog log;
    RecordingTray tray;
    LinkWords words;
    AppSettings settings;
    AppMessages messages;
    std::vector<std::string> systemPorts;
    bool paused = false;
    int initialDbCalls = 0;
    std::function<void()> duringWait;     // runs inside every wait, as pending events would
    std::function<void()> duringDoEvents; // runs at each single pass of pending events
    std::unique_ptr<PortDiscovery> discovery;

    Discovery() {
        settings.optLiteModeNoDB = 1;
        // The search puts the port number in place of [SerialPort]; port 2 gives "Probing COM2".
        messages.AppMsg[6] = "Probing COM[SerialPort]";
        messages.AppMsg[7] = "COM[SerialPort] cannot be opened.";
        messages.AppMsg[11] = "Handle found on COM[SerialPort]";
        messages.AppMsg[22] = "Searching";
        window.texts["txtCOMSettings"] = "9600,n,8,1";
        window.texts["txtRS485Addr"] = "00";
        window.texts["cmdConnectSck"] = "Connect";
        // These values are deliberately not the resting ones: a successful connect has to reset
        // them, and a test could not see that if they started out idle.
        words.link.HandleConnectionFlag = 1;
        words.jobs.Proc_setHandleFlag = WebJobState::Queued;
        words.jobs.Proc_setHandleRequest = {"17", "job"};
        words.link.UpdateHandleConnectedFlag = kStateIdle;
    }

    // Builds a fresh search over the same ports, window and settings, replacing an earlier one. An
    // open link or a filled window therefore carries over from one search to the next.
    PortDiscovery& make() {
        PortDiscoveryParts parts{
            link,
            probePort,
            clock,
            [this](int ms) {
                // The clock moves first, so the hook sees the time at the end of the wait. The
                // hook stays last because a test may destroy the search from inside it.
                clock.advance(std::chrono::milliseconds(ms));
                if (duringWait) {
                    duringWait();
                }
            },
            [this] {
                if (duringDoEvents) {
                    duringDoEvents();
                }
            },
            window,
            window,
            window,
            &tray,
            log,
            [this] { return systemPorts; },
            [this] { return paused; },
            [this] { ++initialDbCalls; },
        };
        discovery = std::make_unique<PortDiscovery>(words, settings, messages, settingIni,
                                                    std::move(parts));
        return *discovery;
    }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next line of the test runs.
    void writeSettings(const std::string& text) { std::ofstream(settingIni) << text; }
    // Sets only the answer of the device, creating it if needed. The times count from the probe,
    // so by default the reply arrives 100 ms after it.
    void handleOn(int port,
                  std::vector<std::pair<std::chrono::milliseconds, std::string>> answer = {
                      {100ms, ProbeAnswerBytes()}}) {
        bus.devices[port].answer = std::move(answer);
    }
    // Indexing creates a device that opens but has nothing to say. A device already there stays as
    // it is, so this does not silence a port given an answer before.
    void silentPort(int port) { bus.devices[port]; }
};

// An option of 0 stands for its own number, so this section lists the ports 1 to 8 whatever the
// system reports.
const char* const kComSection = "[COM]\r\nLastPort=8\r\nOption1=0\r\nOption2=0\r\nOption3=0\r\n"
                                "Option4=0\r\nOption5=0\r\nOption6=0\r\nOption7=0\r\nOption8=0\r\n";

TEST_F(Discovery, HandleOnTheRememberedPortIsFoundByTheFirstProbeAndTheLinkOpensThere) {
    writeSettings(std::string("[Application]\r\noptAutoConnectCOM=7\r\n") + kComSection);
    settings.optAutoConnectCOM = 7;
    systemPorts = {"COM3", "COM7"};
    silentPort(3);
    handleOn(7);
    make().TestComm();

    EXPECT_EQ(bus.probedPorts, std::vector<int>{7}) << "the list is not probed";
    EXPECT_EQ(bus.writes.at(0), "COM7:" + kProbeBytes);
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(link.CommPort(), 7);
    // Probing and the link use separate port objects on the same bus; after a find only the link's
    // may remain open.
    EXPECT_FALSE(probePort.PortOpen());
    EXPECT_EQ(window.portText(), "7");
    EXPECT_EQ(window.portEntries.size(), 8u) << "the configured list replaces the system's";
    EXPECT_EQ(window.traffic.at(0), "Conntecting COM 7...OK!");
    EXPECT_EQ(window.text("cmdConnectSck"), "Disconnect");
    EXPECT_EQ(window.connectButtonColor, kConnectButtonLinkOpen);
    EXPECT_EQ(window.value("Check1"), 1) << "heartbeat on";
    EXPECT_TRUE(window.isEnabled("Timer2"));
    EXPECT_TRUE(window.isEnabled("Command2"));
    EXPECT_EQ(window.text("butTestCOM"), "COM 7");
    EXPECT_TRUE(window.isEnabled("butTestCOM"));
    EXPECT_FALSE(window.isEnabled("cmdConnectSck"));
    EXPECT_EQ(window.text("labNotics"), "Handle found on COM7");
    EXPECT_EQ(window.text("labUtility(16)"), "Handle found on COM7");
    // From here on the checks cover the words that the fixture set to other values before the
    // scan.
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    EXPECT_EQ(words.link.HandleConnectionFlag, 0);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    EXPECT_EQ(words.jobs.Proc_setHandleRequest, WebRequestInHand{});
    EXPECT_EQ(initialDbCalls, 0) << "utility identity";
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(Discovery, HandleOnAnotherPortIsRememberedInTheSettingsAndPreselected) {
    writeSettings(std::string("[Application]\r\noptAutoConnectCOM=3\r\n") + kComSection);
    settings.optAutoConnectCOM = 3;
    systemPorts = {"COM1", "COM3", "COM5"};
    silentPort(1);
    silentPort(3);
    handleOn(5);
    make().TestComm();

    // The remembered port first, then the list from its first entry: 3 is probed twice.
    EXPECT_EQ(bus.probedPorts, (std::vector<int>{3, 1, 3, 5}));
    // The new port must reach both the file and the settings in memory, which the next scan takes
    // its first port from.
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", settingIni), "5");
    EXPECT_EQ(settings.optAutoConnectCOM, 5);
    EXPECT_EQ(window.portText(), "5");
    EXPECT_EQ(link.CommPort(), 5);
    EXPECT_TRUE(link.PortOpen());
}

TEST_F(Discovery, PortsThatCannotBeOpenedAreSkippedWithTheirNotice) {
    writeSettings(kComSection);
    settings.optAutoConnectCOM = 0; // nothing remembered: port 0 takes the failing path
    systemPorts = {"COM2", "COM4"};
    bus.devices[2].openable = false;
    silentPort(4);
    // The notice of a port that cannot be opened is followed by one pass of events, not a wait.
    std::vector<std::string> notices;
    // Runs at many waits while one notice stands, so a notice is added only when it differs from
    // the last one. The list then holds one entry for each change.
    const auto recordNotice = [&] {
        EXPECT_EQ(window.text("labUtility(16)"), window.text("labNotics"))
            << "the utility identity copies every notice to its connection line";
        if (notices.empty() || notices.back() != window.text("labNotics")) {
            notices.push_back(window.text("labNotics"));
        }
    };
    duringWait = recordNotice;
    duringDoEvents = recordNotice;
    make().TestComm();

    EXPECT_EQ(bus.probedPorts, std::vector<int>{4});
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(window.text("butTestCOM"), "Test COM");
    EXPECT_TRUE(window.isEnabled("butTestCOM"));
    // Each failure's notice gives its cause after the message.
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[3], "COM2 cannot be opened. (cannot open COM2)");
    std::vector<std::string> messagesOnly;
    // Cuts off the cause in brackets. A notice without one is kept whole, since find gives npos
    // and substr then takes everything.
    for (const std::string& notice : notices)
        messagesOnly.push_back(notice.substr(0, notice.find(" (")));
    EXPECT_EQ(messagesOnly,
              (std::vector<std::string>{"Probing COM0", "COM0 cannot be opened.", "Probing COM2",
                                        "COM2 cannot be opened.", "Probing COM4"}));
    EXPECT_EQ(window.text("labNotics"), "Probing COM4");
    EXPECT_EQ(window.text("labUtility(16)"), "Probing COM4");
    // The port's reason goes to the error log once (port 0 is no port: nothing remembered);
    // the next scan fails the same way quietly.
    EXPECT_EQ(log.errors, std::vector<std::string>{"OpenTestPortError"});
    // The same search object scans again, because the memory of what was already logged would not
    // be tested with a new one.
    discovery->TestComm();
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(window.text("labNotics"), "Probing COM4");
}

TEST_F(Discovery, AHandleOnAPortThatSectionComDoesNotListIsStillConnected) {
    writeSettings("[Application]\r\noptAutoConnectCOM=0\r\n"); // no section COM at all
    systemPorts = {"COM9"};
    handleOn(9);
    make().TestComm();

    EXPECT_EQ(window.portEntries, std::vector<std::string>{"9"});
    EXPECT_EQ(window.portText(), "9");
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(link.CommPort(), 9);
    EXPECT_EQ(window.traffic.at(0), "Conntecting COM 9...OK!");
    // This is a new search over the link that is already open, so the answer comes from the state
    // of the link and not from anything the first search remembered.
    EXPECT_FALSE(make().Timer1_Timer()) << "the scan timer stops once the link is open";
}

// A full disk, for root as well: writes past a file size limit fail (EFBIG) while reads work.
class FullDisk {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process; ignored, it leaves the write to fail with an error code.
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // The settings text is longer than 16 bytes, so it cannot be written out in full. Only the
        // soft limit is lowered, which lets the destructor raise it again without special rights.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the limit back before the signal handling, so the old handler does not return while the
    // small limit still holds.
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another object's life.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(Discovery, AFoundPortThatCannotBeWrittenIsStillConnectedAndTheFailureLogged) {
    const std::string before =
        std::string("[Application]\r\noptAutoConnectCOM=3\r\n") + kComSection;
    writeSettings(before);
    settings.optAutoConnectCOM = 3;
    systemPorts = {"COM3", "COM4"};
    silentPort(3);
    handleOn(4);
    {
        // The limit applies to files written by the whole process, so the block ends before the
        // checks, whose own output may go to a file.
        const FullDisk full;
        make().TestComm();
    }

    // Memory takes the new port although the file still says 3: a failed save must not cost the
    // connection.
    EXPECT_EQ(settings.optAutoConnectCOM, 4);
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(link.CommPort(), 4);
    EXPECT_EQ(window.portText(), "4");
    EXPECT_EQ(window.text("butTestCOM"), "COM 4");
    EXPECT_EQ(log.errors, std::vector<std::string>{"TestCommError"});
    std::ifstream file(settingIni, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before)
        << "the settings file is left whole";
}

TEST_F(Discovery, ProbeFindsTheAnswerAmongWhatArrivesAndNothingLaterTakesItBack) {
    const std::string answer = ProbeAnswerBytes();
    // Here one byte of value 10 hex stands where the 17-byte case below has the two characters 1
    // and 0.
    const std::string shortForm = std::string("\x02\x11"
                                              "7171\x10") +
                                  "LMID-0000000007A" + "\x03\r\n";
    // The verdict has three values: OK for an answer, NA when bytes came but no answer was among
    // them, and empty when nothing came.
    struct Case {
        const char* name;
        std::vector<std::pair<std::chrono::milliseconds, std::string>> script;
        std::string verdict;
    };
    // Ticks are 1000 ms apart. In the split case the first tick reads ten bytes and the second, at
    // 2000 ms, the rest, so the probe has to join its reads. Noise at 1500 ms is likewise read by
    // the second tick, after the answer was already seen.
    const std::vector<Case> cases{
        {"answer", {{100ms, answer}}, "OK"},
        {"short form with the byte 10 hex", {{100ms, shortForm}}, "OK"},
        {"noise after the line in the same read", {{100ms, answer + "garbage\r\n"}}, "OK"},
        {"17-byte ID",
         {{100ms, std::string("\x02\x11"
                              "717110") +
                      "LMID-0000000007AB\x03\r\n"}},
         "NA"},
        {"answer split across two probe ticks",
         {{100ms, answer.substr(0, 10)}, {1100ms, answer.substr(10)}},
         "OK"},
        {"noise read on a later tick", {{100ms, answer}, {1500ms, "zz\r\n"}}, "OK"},
        {"noise and a bare line end before the answer", {{100ms, "\r\n\x7f\x03" + answer}}, "OK"},
        {"a broken line before the answer in the same read",
         {{100ms, answer.substr(0, 12) + answer}},
         "OK"},
        {"noise only", {{100ms, "zz\r\n"}, {1100ms, "\x02\x11zz\r\n"}}, "NA"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that ended in OK leaves the link open on port 7. Devices, ownership and link are
        // reset so that the next case can probe the same port.
        bus.devices.clear();
        bus.ownedBy.clear();
        link.setPortOpen(false);
        handleOn(7, c.script);
        settings.optAutoConnectCOM = 7;
        systemPorts = {"COM7"};
        make().TestComm();
        EXPECT_EQ(discovery->ProbeResult(), c.verdict);
        EXPECT_EQ(link.PortOpen(), c.verdict == "OK");
    }
}

TEST_F(Discovery, AProbeLastsThreeTicksOrTwoWhenTheAnswerCameBeforeTheFirst) {
    writeSettings(kComSection);
    settings.optAutoConnectCOM = 7;
    systemPorts = {"COM7"};
    handleOn(7, {}); // silent: the remembered probe and the list probe, three ticks each
    auto started = clock.now;
    make().TestComm();
    EXPECT_EQ(clock.now - started, 6000ms);
    EXPECT_EQ(discovery->ProbeTryCount(), 3);

    handleOn(7); // answers 100 ms after the probe
    started = clock.now;
    discovery->TestComm();
    // One probe of two ticks gives 2000 ms, and the settling wait after the link opens is added
    // once. A further probe of the list would show up as extra seconds.
    EXPECT_EQ(clock.now - started,
              2000ms + std::chrono::milliseconds(PortDiscovery::kConnectSettleMs));
    // The count is 3 after this shorter probe too, so it does not tell an early answer from a
    // silent port.
    EXPECT_EQ(discovery->ProbeTryCount(), 3);
}

TEST_F(Discovery, ATimerTickDuringAScanDoesNotStartASecondOne) {
    writeSettings(kComSection);
    systemPorts = {"COM1", "COM2"};
    silentPort(1);
    silentPort(2);
    int nestedTicks = 0;
    duringWait = [&] {
        // The bound keeps a failing test finite: if a nested tick did start a scan, that scan
        // would wait, tick and nest again.
        if (nestedTicks++ < 5) {
            EXPECT_TRUE(discovery->Timer1_Timer()) << "refused, so the timer stays armed";
        }
    };
    make().TestComm();
    EXPECT_EQ(bus.probedPorts, (std::vector<int>{1, 2}));
    EXPECT_FALSE(discovery->scanning());
}

TEST_F(Discovery, TheMainWindowClosingEndsTheProbeAtOnceAndTheScanAfterThePort) {
    writeSettings(kComSection);
    systemPorts = {"COM1", "COM2", "COM3"};
    silentPort(1);
    silentPort(2);
    silentPort(3);
    settings.optAutoConnectCOM = 1;
    duringWait = [&] { window.closing = true; };
    const auto started = clock.now;
    make().TestComm();
    EXPECT_EQ(bus.probedPorts, std::vector<int>{1});
    // With ticks 1000 ms apart, ending below 200 ms is possible only if the probe waits in short
    // steps and looks at the closing flag between them.
    EXPECT_LT(clock.now - started, 200ms);
    EXPECT_FALSE(probePort.PortOpen());
    EXPECT_FALSE(discovery->Timer1_Timer());
}

// Closing the window destroys it, and the port search with it, inside any of the scan's waits:
// nothing of the destroyed search may run afterwards (it would read freed memory).
TEST_F(Discovery, TheSearchDestroyedInAnyOfItsWaitsTouchesNothingAfterwards) {
    struct Case {
        const char* name;
        bool handleAnswers;
        int destroyAtWait; // the n-th wait or single pass of events
    };
    // The first three cases count waits and event passes together and use silent ports, so that
    // the probe is still running when the count is reached. The last needs an answer, as there is
    // no settling wait without an opened link.
    const std::vector<Case> cases{
        {"first pass of events of the probe", false, 1},
        {"inside the probe's wait", false, 3},
        {"late in the probe's wait", false, 40},
        {"in the settling wait after the link opened", true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(kComSection);
        bus.devices.clear();
        bus.ownedBy.clear();
        link.setPortOpen(false);
        settings.optAutoConnectCOM = 1;
        systemPorts = {"COM1", "COM2"};
        if (c.handleAnswers) {
            handleOn(1);
        } else {
            silentPort(1);
            silentPort(2);
        }
        // Starts the record of enabled controls empty, so that a case is not judged by what an
        // earlier one left there.
        window.enabled.clear();
        int waits = 0;
        std::map<std::string, bool> enabledAtDestruction;
        std::map<std::string, std::string> textsAtDestruction;
        bool destroyed = false;
        const auto maybeDestroy = [&] {
            // The value 1000 marks the settling case: the search is destroyed at the first wait or
            // event pass that finds the link open, whatever the count.
            const bool settling = c.destroyAtWait == 1000 && link.PortOpen();
            if (!destroyed && (++waits == c.destroyAtWait || settling)) {
                // The search dies here while its own scan is still on the call stack. Once the
                // wait returns, the scan has to unwind without reading a member.
                discovery.reset();
                destroyed = true;
                // The copies are taken right after the destruction, so a later write to the window
                // that changes anything shows up as a difference below.
                enabledAtDestruction = window.enabled;
                textsAtDestruction = window.texts;
            }
        };
        // Both hooks refer to locals of this round and are therefore set again in the next one
        // before its scan starts.
        duringWait = maybeDestroy;
        duringDoEvents = maybeDestroy;
        const bool timerGoesOn = make().Timer1_Timer();
        // Without a destruction the comparisons below would run against empty maps and prove
        // nothing about it.
        ASSERT_TRUE(destroyed);
        EXPECT_FALSE(timerGoesOn) << "the timer of a destroyed window must stop";
        EXPECT_EQ(window.enabled, enabledAtDestruction);
        EXPECT_EQ(window.texts, textsAtDestruction);
    }
}

TEST_F(Discovery, AHandleFoundOnTheRememberedPortWhileTheWindowClosesIsNotConnected) {
    writeSettings(kComSection);
    settings.optAutoConnectCOM = 1;
    systemPorts = {"COM1", "COM2"};
    handleOn(1);
    handleOn(2);
    // The flag turns true only once the answer is in. Closing earlier would end the probe without
    // a verdict, and the step between finding and connecting would go untested.
    duringWait = [&] { window.closing = discovery->ProbeResult() == "OK"; };
    make().TestComm();
    EXPECT_EQ(discovery->ProbeResult(), "OK") << "the probe was positive";
    EXPECT_EQ(bus.probedPorts, std::vector<int>{1});
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(window.text("butTestCOM"), "Test COM");
    EXPECT_TRUE(window.isEnabled("butTestCOM"));
}

TEST_F(Discovery, ThePauseAbandonsTheScanAfterTheRememberedPort) {
    writeSettings(kComSection);
    settings.optAutoConnectCOM = 1;
    systemPorts = {"COM1", "COM2"};
    silentPort(1);
    // A handle waits on the second port, so going on to the list despite the pause would open the
    // link and fail the test.
    handleOn(2);
    duringWait = [&] { paused = true; };
    make().TestComm();
    EXPECT_EQ(bus.probedPorts, std::vector<int>{1});
    EXPECT_FALSE(link.PortOpen());
    EXPECT_FALSE(discovery->Timer1_Timer());
}

TEST_F(Discovery, AScanEndedByABadPortListStillReenablesTheTestButton) {
    // LastPort is not a number, so reading the port list fails in the middle of the scan. The
    // handle on port 6 is there to show that the list is not probed afterwards.
    writeSettings("[COM]\r\nLastPort=two\r\n");
    systemPorts = {"COM6"};
    handleOn(6);
    make().TestComm();
    EXPECT_EQ(log.errors, std::vector<std::string>{"TestCommError"});
    EXPECT_TRUE(window.isEnabled("butTestCOM"));
    EXPECT_FALSE(link.PortOpen());
    // A flag left set would make the search refuse later timer ticks, as it does during a running
    // scan.
    EXPECT_FALSE(discovery->scanning());
}

TEST_F(Discovery, AnEmptyPortListShowsTheBalloonTogglesTheControlsAndSaysNoPortWasFound) {
    settings.optShowInSysTray = 1;
    messages.AppMsg[82] = "No serial port found.";
    // Set beforehand so that the check below sees a real change from enabled to disabled.
    window.enabled["cmdConnectSck"] = true;
    EXPECT_TRUE(make().Timer1_Timer()) << "the scan timer keeps looking for a port";
    EXPECT_EQ(window.text("labNotics"), "No serial port found.");
    EXPECT_EQ(window.text("labUtility(16)"), "No serial port found.");
    EXPECT_EQ(tray.balloons, std::vector<std::string>{"Searching"});
    EXPECT_TRUE(bus.probedPorts.empty());
    EXPECT_FALSE(window.isEnabled("cmdConnectSck"));
    EXPECT_FALSE(window.isEnabled("cmbCOMPort"));
    EXPECT_TRUE(window.isEnabled("butTestCOM"));
}

TEST_F(Discovery, TrayShowsTheScanAndItsResult) {
    writeSettings(kComSection);
    settings.optShowInSysTray = 1;
    settings.optAutoConnectCOM = 2;
    systemPorts = {"COM2"};
    handleOn(2);
    make().TestComm();
    EXPECT_EQ(tray.balloons, (std::vector<std::string>{"Searching", "Handle found on COM2"}));
    EXPECT_EQ(tray.pictures, (std::vector<int>{TraySink::kLinkLost, TraySink::kFullReadComplete}));

    // Assigning in place empties the records but keeps the object's address, which the search
    // holds.
    tray = {};
    settings.optSystrayHideScanPop = 1;
    link.setPortOpen(false);
    discovery->TestComm();
    EXPECT_TRUE(tray.balloons.empty());
}

TEST_F(Discovery, LoadComPortListTakesEntriesFromTheSettingsAndSelectsTheRememberedPort) {
    writeSettings("[COM]\r\nLastPort=3\r\nOption1=0\r\nOption2=12\r\nOption3=0\r\n");
    settings.optAutoConnectCOM = 12;
    make().LoadComPortList();
    // Option1 and Option3 are 0 and give their own numbers 1 and 3, while Option2 gives 12.
    // LastPort=3 ends the list there.
    EXPECT_EQ(window.portEntries, (std::vector<std::string>{"1", "12", "3"}));
    // This is the position in the list counted from 0, not the port number: 12 is the second
    // entry.
    EXPECT_EQ(window.selectedPort, 1);
    EXPECT_TRUE(window.isEnabled("Check1"));

    settings.optAutoConnectCOM = 4;
    discovery->LoadComPortList();
    // Port 4 is not in the list, so nothing is selected, and the heartbeat box is disabled along
    // with it.
    EXPECT_EQ(window.selectedPort, -1);
    EXPECT_FALSE(window.isEnabled("Check1"));
}

TEST_F(Discovery, ConnectSerialModesAndTheIdentityHook) {
    bus.devices[5];
    // With 0 the identity hook runs after a connect; the fixture's default of 1 leaves it out.
    settings.optLiteModeNoDB = 0;
    PortDiscovery& d = make();
    d.ConnectSerial("5", "9600,n,8,1", "Connect", "00");
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(initialDbCalls, 1);

    d.ConnectSerial("5", "9600,n,8,1", "connect", "00"); // any other text closes
    EXPECT_FALSE(link.PortOpen());
    EXPECT_FALSE(window.isEnabled("Timer2"));
    EXPECT_EQ(window.text("cmdConnectSck"), "Connect");
    EXPECT_EQ(window.connectButtonColor, kConnectButtonLinkClosed);
    EXPECT_TRUE(window.isEnabled("cmbCOMPort"));
    EXPECT_TRUE(window.isEnabled("txtCOMSettings"));

    d.ConnectSerial("", "9600,n,8,1", "Connect", "00"); // empty port text
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(window.traffic.at(0), "Conntecting COM ...Failed!");
    EXPECT_FALSE(window.isEnabled("Timer2"));
    EXPECT_EQ(log.errors, std::vector<std::string>{"ConnectPortError"});
    // The two calls come from the connect to port 5 and the failed one with empty text; the
    // closing call in between adds none.
    EXPECT_EQ(initialDbCalls, 2) << "after every connect attempt, failed ones too";
}

TEST_F(Discovery, TheTestButtonScansOnlyWhileTheLinkIsClosed) {
    writeSettings(kComSection);
    systemPorts = {"COM2"};
    handleOn(2);
    // The device exists only so that the link has a port to hold open; it plays no part in the
    // scan.
    bus.devices[8];
    link.setCommPort(8);
    link.setPortOpen(true);
    make().butTestCOM_Click();
    EXPECT_TRUE(bus.probedPorts.empty());
    link.setPortOpen(false);
    discovery->butTestCOM_Click();
    EXPECT_EQ(bus.probedPorts, std::vector<int>{2});
}

// Blanks around the number are accepted, but a sign, a prefix or a trailing letter gives no value
// at all, not a partial one: 7a does not become 7.
TEST(PortNumberFromText, AcceptsOnlyDecimalNumbers) {
    EXPECT_EQ(PortNumberFromText(" 7 "), 7);
    EXPECT_EQ(PortNumberFromText("COM7"), std::nullopt);
    EXPECT_EQ(PortNumberFromText(""), std::nullopt);
    EXPECT_EQ(PortNumberFromText("-3"), std::nullopt);
    EXPECT_EQ(PortNumberFromText("7a"), std::nullopt);
}

} // namespace
} // namespace lokmar
