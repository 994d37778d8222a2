// Shutdown and restart end to end: the real LokmarUtilities and the real Lokmar_Starter in a
// temporary program folder. A robot inside the program (tests/e2e/robot) presses its keys.
#include "RoadFolder.h"
#include "Robot.h"
#include "platform/ProcessList.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <sstream>

namespace lokmar {
namespace {

using namespace road;
using test::ChildProcess;

std::string Restart(const RoadFolder& folder, const char* key) {
    return ReadIniText("Restart", key, folder.file("Restart/Restart.ini"));
}

// Ids of the running processes of an executable.
std::vector<pid_t> Running(const std::string& executable) {
    ProcessList list;
    list.GetProcessList();
    std::vector<pid_t> ids;
    for (const auto& process : list.RunningProcesses)
        if (process.Path() == executable)
            ids.push_back(process.ProcessId);
    return ids;
}

std::time_t Stamp(const std::string& text) {
    std::tm when{};
    std::istringstream(text) >> std::get_time(&when, "%Y-%m-%d %H:%M:%S");
    when.tm_isdst = -1;
    return std::mktime(&when);
}

TEST(StarterRoad, CloseAnsweredYesHandsOverToTheStarterWhichClosesAfterStartDelay) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    InstallStarter(folder, {{"StartDelay", "3"}});
    folder.start(
        RobotEnvironment(folder, "waitfile:" + folder.file("go") + "|press:cmdClose|answer:YES"));
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "StartOK") == "1"; }, 60s));
    std::ofstream(folder.file("go"));

    ASSERT_EQ(folder.waitExit(60s), std::optional<int>(0)) << "the program ends after Yes";
    EXPECT_EQ(Restart(folder, "Stage"), "2");
    EXPECT_EQ(Restart(folder, "StartOK"), "0");
    const std::string starter = folder.file("Restart/Lokmar_Starter");
    // The starter runs at least StartDelay ticks, then ends; nothing is started again.
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "SelfCloseOK") == "1"; }, 30s));
    ASSERT_TRUE(waitFor([&] { return Running(starter).empty(); }, 30s));
    EXPECT_EQ(Restart(folder, "Ready"), "0");
    const std::string loaded = ReadIniText("StartQVX", "1", folder.file("Restart/Restart.ini"));
    const std::string unloaded = ReadIniText("StartQVX", "2", folder.file("Restart/Restart.ini"));
    ASSERT_FALSE(loaded.empty());
    ASSERT_FALSE(unloaded.empty());
    EXPECT_GE(Stamp(unloaded) - Stamp(loaded), 2) << loaded << " .. " << unloaded;
    EXPECT_TRUE(Running(folder.file("LokmarUtilities")).empty());
}

TEST(StarterRoad, CloseAnsweredNoLeavesRestartIniByteIdentical) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    InstallStarter(folder, {});
    // A handle to find, so that the port search has ended when the system closes the program.
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start(
        RobotEnvironment(folder, "waitfile:" + folder.file("go") + "|press:cmdClose|answer:NO"));
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "StartOK") == "1"; }, 60s));
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s));
    const std::string before = test::ReadFile(folder.file("Restart/Restart.ini"));
    std::ofstream(folder.file("go"));
    ASSERT_TRUE(waitFor(
        [&] {
            return test::ReadFile(folder.file("robot.log")).find("answer:NO") != std::string::npos;
        },
        30s));
    ASSERT_TRUE(waitForLinkProgress(handle)) << "the program's link stood still after the answer";
    EXPECT_FALSE(folder.waitExit(0s)) << "the program keeps running";
    EXPECT_EQ(test::ReadFile(folder.file("Restart/Restart.ini")), before);
    EXPECT_TRUE(Running(folder.file("Restart/Lokmar_Starter")).empty());
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
    EXPECT_EQ(test::ReadFile(folder.file("Restart/Restart.ini")), before)
        << "a close by the system writes nothing either";
}

// A shutdown in a folder whose path holds "Restart-x", with the main program, a helper that
// ignores SIGTERM, a helper that is not running and 150 unrelated processes.
TEST(StarterRoad, ShutdownEndsEveryMonitoredProgramAndSparesTheRest) {
    std::vector<std::unique_ptr<ChildProcess>> unrelated;
    for (int i = 0; i < 150; ++i)
        unrelated.push_back(
            std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sleep", "120"}));
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}},
                      "Restart-x/app");
    InstallStarter(folder, {{"StartDelay", "3"},
                            {"Monitoring/Count", "3"},
                            {"Monitoring/2", "helpers\\stubborn"},
                            {"Monitoring/3", "helpers\\absent"}});
    fs::create_directories(folder.path() / "helpers");
    fs::copy_file("/bin/sleep", folder.path() / "helpers/stubborn");
    fs::copy_file("/bin/sleep", folder.path() / "helpers/absent");
    folder.start();
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "StartOK") == "1"; }, 60s));
    ChildProcess stubborn(
        {"/bin/sh", "-c", "trap '' TERM; exec \"$0\" 120", folder.file("helpers/stubborn")});
    ASSERT_TRUE(waitFor([&] { return Running(folder.file("helpers/stubborn")).size() == 1; }, 60s));
    // The marks a shutdown writes, with the program still running.
    for (const auto& [key, value] :
         {std::pair{"SelfCloseOK", "0"}, {"StartOK", "0"}, {"Stage", "2"}})
        WriteIniValue("Restart", key, value, folder.file("Restart/Restart.ini"));

    ChildProcess starter({folder.file("Restart/Lokmar_Starter")});
    std::vector<std::string> readies;
    const bool closed = waitFor(
        [&] {
            const std::string ready = Restart(folder, "Ready");
            if (readies.empty() || readies.back() != ready)
                readies.push_back(ready);
            return starter.WaitForEnd(0ms).has_value();
        },
        60s);
    ASSERT_TRUE(closed) << "the starter did not close";
    EXPECT_EQ(*starter.WaitForEnd(0ms), 0);
    EXPECT_NE(std::find(readies.begin(), readies.end(), "110"), readies.end())
        << "first tick: both running, the absent one not";
    EXPECT_EQ(readies.back(), "000");
    EXPECT_EQ(Restart(folder, "SelfCloseOK"), "1");

    const auto status = stubborn.WaitForEnd(60s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
        << "ignoring SIGTERM, it is killed on a later tick";
    EXPECT_TRUE(folder.waitExit(60s)) << "the main program was ended";
    int alive = 0;
    for (auto& process : unrelated)
        alive += !process->WaitForEnd(0ms).has_value();
    EXPECT_EQ(alive, 150);
    EXPECT_TRUE(Running(folder.file("helpers/absent")).empty());
}

// RestartFlag 1 seen by the worker form's housekeeping: the program shuts down asking for a
// restart, the starter starts it again, and the new program finds and reads the handle again.
TEST(StarterRoad, RestartFlagRestartsTheProgramWhichReadsTheHandleAgain) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    InstallStarter(folder, {{"StartDelay", "3"}});
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();
    const pid_t first = folder.pid();
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s));
    ASSERT_EQ(Restart(folder, "StartOK"), "1");
    WriteIniValue("Restart", "RestartFlag", "1", folder.file("Restart/Restart.ini"));

    ASSERT_TRUE(folder.waitExit(60s)) << "the housekeeping timer shuts the program down";
    EXPECT_EQ(Restart(folder, "Stage"), "3");
    const std::string program = folder.file("LokmarUtilities");
    std::vector<pid_t> again;
    ASSERT_TRUE(waitFor([&] { return (again = Running(program)).size() == 1; }, 60s))
        << "the starter starts the program again";
    EXPECT_NE(again.front(), first);
    EXPECT_TRUE(waitFor([&] { return Restart(folder, "StartOK") == "1"; }, 60s));
    EXPECT_EQ(Restart(folder, "Stage"), "1");
    EXPECT_EQ(Restart(folder, "RestartFlag"), "0");
    EXPECT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 2; }, 60s))
        << "the restarted program reads the handle again";
    EXPECT_TRUE(
        waitFor([&] { return Running(folder.file("Restart/Lokmar_Starter")).empty(); }, 30s));

    ::kill(again.front(), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return Running(program).empty(); }, 30s));
}

// A program started while the starter of an earlier close or restart still waits (the user
// starting it again, or a run started at once after a close) is a new start. Its start marks
// set SelfCloseOK back to 0; the starter must not take it for the program it was called to end,
// and in a restart it starts no second one beside it.
void StartWhileTheStarterWaits(const char* stage) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    // A long wait, so that the program's start falls inside it on a loaded machine too.
    InstallStarter(folder, {{"StartDelay", "20"}});
    // The marks of a close whose program has gone already.
    for (const auto& [key, value] :
         {std::pair{"SelfCloseOK", "0"}, {"StartOK", "0"}, {"Stage", stage}})
        WriteIniValue("Restart", key, value, folder.file("Restart/Restart.ini"));
    ChildProcess starter({folder.file("Restart/Lokmar_Starter")});
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "SelfCloseOK") == "1"; }, 30s))
        << "the starter found nothing to end and began its wait";

    folder.start();
    ASSERT_TRUE(waitFor([&] { return Restart(folder, "StartOK") == "1"; }, 60s))
        << "the new start never loaded its main window";
    const auto ended = starter.WaitForEnd(60s);
    ASSERT_TRUE(ended) << "the starter did not close";
    EXPECT_EQ(*ended, 0);
    EXPECT_FALSE(folder.waitExit(0s)) << "the starter ended the new start";
    EXPECT_EQ(Running(folder.file("LokmarUtilities")).size(), 1u)
        << "a second program was started beside it";
    EXPECT_EQ(Restart(folder, "Stage"), "1");
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

TEST(StarterRoad, AProgramStartedWhileTheStarterWaitsIsLeftRunning) {
    for (const char* stage : {"2", "3"}) {
        SCOPED_TRACE(std::string("stage ") + stage);
        StartWhileTheStarterWaits(stage);
    }
}

} // namespace
} // namespace lokmar
