// SIGTERM at random moments of the program's life against the simulated handle: during the
// start-up (its waits and the main window's creation), during the port scan's probe of a silent
// port (its nested waits), during a full read and right after a first termination request. The
// program ends with status 0 every time and leaves its settings whole.
#include "RoadFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace lokmar {
namespace {

using namespace road;

struct Moment {
    const char* phase;
    bool fromStart;        // the moment is counted from the start-up's first step
    bool handleSilent;     // the scan probes a port that never answers
    bool waitForFullRead;  // the moment is counted from the first frame of the full read
    bool secondTermSignal; // a second SIGTERM while the first close runs
};

constexpr Moment kPhases[] = {
    {"start-up", true, false, false, false},
    {"port scan", false, true, false, false},
    {"full read", false, false, true, false},
    {"shutdown", false, false, false, true},
};

// Every key of Setting.ini still reads back, and Restart.ini is a readable file.
void expectSettingsWhole(const RoadFolder& folder, const std::string& context) {
    const std::string setting = folder.file("Setting.ini");
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", setting), "7") << context;
    EXPECT_EQ(ReadIniValue("Application", "MaxCardAddress", setting), "54") << context;
    EXPECT_FALSE(ReadIniValue("COM", "LastPort", setting).empty()) << context;
    const std::string restart = folder.file("Restart/Restart.ini");
    if (fs::exists(restart)) {
        EXPECT_FALSE(ReadIniValue("Restart", "StartOK", restart).empty()) << context;
    }
}

TEST(TerminationMoments, SigtermAtRandomMomentsEndsWithStatusZeroAndSettingsWhole) {
    // A fixed seed: a failure names its moment and repeats.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> delayMs(0, 2500);
    std::uniform_int_distribution<int> startUpDelayMs(0, 4000);
    constexpr int kRuns = 24;
    for (int run = 0; run < kRuns; ++run) {
        const Moment& moment = kPhases[run % std::size(kPhases)];
        const int delay = moment.fromStart ? startUpDelayMs(random) : delayMs(random);
        const std::string context = std::string(moment.phase) + ", run " + std::to_string(run) +
                                    ", +" + std::to_string(delay) + " ms";
        RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
        sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
        handle.updateFaults([&](sim::Faults& f) { f.silent = moment.handleSilent; });
        handle.start();
        folder.start();
        if (moment.waitForFullRead) {
            ASSERT_TRUE(
                waitFor([&] { return countOf(receivedFrames(handle), "710104") >= 1; }, 60s))
                << context << ": no full read began";
        } else if (moment.fromStart) {
            // Counted from the program's first own step: before it, the process is still being
            // loaded and no program can answer a signal.
            ASSERT_TRUE(
                waitFor([&] { return fs::exists(folder.file("temp/LokmarUtilities.lock")); }, 60s))
                << context << ": the start-up never began";
        } else {
            ASSERT_TRUE(waitFor([&] { return !handle.received().empty(); }, 60s))
                << context << ": the probe never reached the handle";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (moment.secondTermSignal) {
            folder.signal(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay % 200));
        }
        EXPECT_EQ(folder.stop(), std::optional<int>(0)) << context;
        expectSettingsWhole(folder, context);
    }
}

} // namespace
} // namespace lokmar
