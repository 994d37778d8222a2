// The real program started the ways a new user gets it wrong: a settings file that is missing,
// of random bytes or with a word in a numeric key; no serial port at all; the handle's port held
// by another program. Each start says what is wrong (terminal, error log) and nothing crashes.
#include "RoadFolder.h"
#include "platform/CommControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using road::RoadFolder;

struct Road {
    const char* name;
    std::function<void(RoadFolder&)> prepare;
    // The start refuses to go on: it says so and ends, with a non-zero status, once its
    // message box is closed; otherwise it runs on.
    bool refused;
    const char* standardError; // a line of it, or empty for none expected
    const char* errorLog;      // a text of an error-log entry, or empty
};

void RandomBytes(RoadFolder& folder) {
    std::mt19937 bytes(16);
    std::ofstream out(folder.file("Setting.ini"), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 4096; ++i)
        out.put(static_cast<char>(bytes()));
}

void ErrorLogOn(RoadFolder& folder) {
    WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder.file("Setting.ini"));
}

const Road kRoads[] = {
    {"SettingsMissing",
     [](RoadFolder& folder) { std::filesystem::remove(folder.file("Setting.ini")); }, true,
     "Setting.ini is missing", ""},
    {"SettingsOfRandomBytes", RandomBytes, true,
     "Setting.ini is not a settings file: it has no [Application] section", ""},
    {"WordInANumericKey",
     [](RoadFolder& folder) {
         ErrorLogOn(folder);
         WriteIniValue("Application", "optScanCOMInterval", "five", folder.file("Setting.ini"));
     },
     false, "optScanCOMInterval=\"five\" is no whole number of its width; 5000 used",
     "optScanCOMInterval=\"five\" is no whole number"},
    {"NoSerialPort",
     [](RoadFolder& folder) {
         ErrorLogOn(folder);
         // An installation whose first start has already kept its settings from other
         // accounts, so this start has nothing to say about them.
         std::filesystem::permissions(folder.file("Setting.ini"), std::filesystem::perms(0600));
         // A link to an adapter that is unplugged: no port at all, and no fallback numbering.
         std::filesystem::create_symlink(folder.dosdevices() / "unplugged",
                                         folder.dosdevices() / "com7");
     },
     false, "", ""},
};

class RoadsOff : public ::testing::TestWithParam<Road> {};

TEST_P(RoadsOff, TheStartSaysWhatIsWrongAndNothingCrashes) {
    const Road& road = GetParam();
    RoadFolder folder({});
    road.prepare(folder);
    folder.start();
    const std::string restart = folder.file("Restart/Restart.ini");
    if (road.refused) {
        ASSERT_TRUE(road::waitFor(
            [&] { return folder.standardError().find(road.standardError) != std::string::npos; },
            30s))
            << folder.standardError();
        EXPECT_EQ(folder.exited(), std::nullopt) << "the message box waits for the user";
        // Closing the message box (a termination request closes it as the user would) ends
        // the program with the settings' status.
        EXPECT_EQ(folder.stop(), std::optional<int>(2));
        EXPECT_FALSE(std::filesystem::exists(restart)) << "a refused start marks nothing";
        return;
    }
    ASSERT_TRUE(
        road::waitFor([&] { return ReadIniValue("Restart", "StartOK", restart) == "1"; }, 30s))
        << "the main window never loaded\n"
        << folder.standardError();
    // Several scans of the port search pass; the program runs on.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(folder.exited(), std::nullopt) << folder.standardError();
    // What a scan writes is waited for: a loaded machine may have made fewer scans by now.
    if (*road.standardError) {
        EXPECT_TRUE(road::waitFor(
            [&] { return folder.standardError().find(road.standardError) != std::string::npos; },
            60s))
            << folder.standardError();
    }
    if (*road.errorLog) {
        EXPECT_TRUE(road::waitFor(
            [&] { return folder.errorLog().find(road.errorLog) != std::string::npos; }, 60s))
            << folder.errorLog();
    } else {
        EXPECT_EQ(folder.errorLog(), "");
    }
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(UserStarts, RoadsOff, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.name);
                         });

// Another program holds the handle's port: every scan shows message 7 on screen, and the error
// log says why, once.
TEST(RoadsOff, APortInUseByAnotherProgramIsLoggedWithItsReason) {
    RoadFolder folder({});
    ErrorLogOn(folder);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, road::configuredHandle());
    handle.start();
    CommControl otherProgram(folder.dosdevices().parent_path());
    otherProgram.setCommPort(7);
    otherProgram.setPortOpen(true);
    folder.start();
    ASSERT_TRUE(road::waitFor(
        [&] { return folder.errorLog().find("OpenTestPortError") != std::string::npos; }, 30s))
        << folder.errorLog();
    std::this_thread::sleep_for(3s); // more scans fail the same way
    const std::string log = folder.errorLog();
    EXPECT_NE(log.find("COM7: "), std::string::npos) << log;
    EXPECT_NE(log.find("port is in use"), std::string::npos) << log;
    std::size_t entries = 0;
    for (std::size_t at = log.find("OpenTestPortError"); at != std::string::npos;
         at = log.find("OpenTestPortError", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u) << log;
    EXPECT_TRUE(handle.received().empty()) << "nothing reached the port another program holds";
    EXPECT_EQ(folder.exited(), std::nullopt);
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

} // namespace
} // namespace lokmar
