/*
 * Exercises the starter's logic without a window, tick by tick. A test prepares Restart.ini and
 * the process table, calls Form_Load, then Timer2_Timer until it returns true as the request to
 * unload, and then Form_Unload, which stamps the end and in stage 3 starts the main program.
 * Writing to the ini between ticks plays the part of the main program. Results are read back from
 * the ini, from view() and from the calls recorded by the fakes.
 */
#include "starter/machine/StarterMachine.h"

#include "ManualClock.h"
#include "core/Ini.h"
#include "platform/PathSplit.h"
#include "starter/machine/MonitoringList.h"
#include "starter/machine/SystemPorts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace lokmar::starter {
namespace {

using test::TempFolder;

// Processes the test declares running; a killed one ends unless it is stubborn.
class FakeProcesses final : public StarterProcesses {
public:
    // Adds to the table only; the machine sees the process after its next GetProcessList. The
    // default start time 0 equals the default ownStartTime, so such a process does not count as
    // started after the starter.
    void Run(const std::string& path, std::int32_t pid, bool stubborn = false,
             std::uint64_t startTime = 0) {
        ProcessEntry entry;
        entry.StartTime = startTime;
        entry.ExeFolder = SplitAtLast(path, "/", 0);
        entry.ExeName = SplitAtLast(path, "/", 1);
        entry.ProcessId = pid;
        table_.push_back(entry);
        stubborn_[pid] = stubborn;
    }
    void GetProcessList() override {
        ++lists;
        // The machine works on this copy, so a process killed during a tick stays listed until the
        // next one. That is why Ready can still read 11 in the tick that ends a program.
        running_ = table_;
    }
    const std::vector<ProcessEntry>& RunningProcesses() const override { return running_; }
    int PlatformId() const override { return 3; }
    void KillProcess(std::int32_t pid) override {
        // Recorded even when the process is stubborn, so repeated requests can be counted.
        kills.push_back(pid);
        // A pid that was never declared gets a new false entry here and so counts as not stubborn.
        if (!stubborn_[pid])
            std::erase_if(table_, [pid](const ProcessEntry& p) { return p.ProcessId == pid; });
    }
    std::uint64_t OwnStartTime() const override { return ownStartTime; }
    std::vector<std::int32_t> kills;
    int lists = 0;
    std::uint64_t ownStartTime = 0;

private:
    std::vector<ProcessEntry> table_;
    std::vector<ProcessEntry> running_;
    std::map<std::int32_t, bool> stubborn_;
};

class RecordingLauncher final : public StarterLauncher {
public:
    bool Start(const std::string& program) override {
        started.push_back(program);
        return true;
    }
    std::vector<std::string> started;
};

// A program folder "/work/Restart-x/app" with the starter in its Restart/ and a Restart.ini
// on disk.
class StarterMachineTest : public ::testing::Test {
protected:
    StarterMachineTest() {
        // machine_ is already constructed when this body runs, so these values take effect because
        // Form_Load reads them, not the machine's constructor.
        folder_.write("Restart/Restart.ini", "[Restart]\n");
        Set("Stage", "2");
        Set("StartOK", "0");
        Set("SelfCloseOK", "0");
        // With this value the third tick is the first that may unload.
        Set("StartDelay", "3");
        WriteIniValue("Monitoring", "Count", "2", ini_.path());
        WriteIniValue("Monitoring", "1", "LokmarUtilities", ini_.path());
        WriteIniValue("Monitoring", "2", "Backup\\BackupEngine", ini_.path());
    }
    void Set(const char* key, const char* value) {
        WriteIniValue("Restart", key, value, ini_.path());
    }
    std::string Get(const char* section, const char* key) const {
        return ReadIniText(section, key, ini_.path());
    }
    std::string Main() const { return (folder_ / "LokmarUtilities").string(); }
    std::string Engine() const { return (folder_ / "Backup/BackupEngine").string(); }

    // Runs ticks until the machine asks to unload (at most limit); the tick number, or 0.
    int TicksUntilUnload(StarterMachine& machine, int limit = 30) {
        // The limit keeps a machine that never asks to unload from hanging the test; it shows as
        // 0.
        for (int tick = 1; tick <= limit; ++tick)
            if (machine.Timer2_Timer())
                return tick;
        return 0;
    }

    TempFolder folder_;
    RestartIniFile ini_{folder_.file("Restart/Restart.ini")};
    FakeProcesses processes_;
    RecordingLauncher launcher_;
    testing::ManualClock clock_{LocalDateTime{2026, 12, 5, 9, 7, 3, 0, 6}};
    StarterMachine machine_{{ini_, processes_, launcher_, clock_}, folder_ / "Restart"};
};

TEST_F(StarterMachineTest, LoadReadsTheStageTheMonitoredProgramsAndStampsTheStart) {
    machine_.Form_Load();
    EXPECT_EQ(machine_.view().Caption, "Shutdown");
    EXPECT_EQ(machine_.view().Label1, "Shutting down Vorlane...");
    EXPECT_EQ(machine_.view().List2, (std::vector<std::string>{Main(), Engine()}));
    EXPECT_EQ(machine_.view().List3, (std::vector<std::string>{"-1", "-1"}));
    EXPECT_EQ(Get("StartQVX", "1"), "2026-12-05 09:07:03");
    // One stamp so far, under key 1; the unload writes the next one under key 2.
    EXPECT_EQ(machine_.StartStopCounter, 1);
    EXPECT_TRUE(machine_.Timer2Enabled);
    EXPECT_EQ(machine_.view().Layout, StarterLayout::Compact);
}

TEST_F(StarterMachineTest, StageTextsCarryTheTickCounter) {
    struct Case {
        const char* stage;
        const char* caption;
        const char* label;
    };
    const Case cases[] = {{"1", "Startup", "Starting Vorlane...7"},
                          {"2", "Shutdown", "Shutting down Vorlane...7"},
                          {"3", "Restart", "Restarting Vorlane...7"},
                          {"9", "Startup", "Starting Vorlane..."}};
    for (const auto& c : cases) {
        Set("Stage", c.stage);
        Set("SelfCloseOK", "5"); // neither kill nor close: only the texts move
        // Far above the seven ticks below, so none of them can ask to unload.
        Set("StartDelay", "50");
        StarterMachine machine({ini_, processes_, launcher_, clock_}, folder_ / "Restart");
        machine.Form_Load();
        for (int tick = 0; tick < 7; ++tick)
            ASSERT_FALSE(machine.Timer2_Timer());
        EXPECT_EQ(machine.view().Caption, c.caption) << c.stage;
        EXPECT_EQ(machine.view().Label1, c.label) << c.stage;
    }
}

TEST_F(StarterMachineTest, ShutdownWithTheMainProgramGoneClosesAtStartDelay) {
    machine_.Form_Load();
    EXPECT_FALSE(machine_.Timer2_Timer());
    // Ready holds one digit for each monitored program in list order, 1 while it is running. With
    // both gone, SelfCloseOK is set in the same tick.
    EXPECT_EQ(Get("Restart", "Ready"), "00");
    EXPECT_EQ(Get("Restart", "SelfCloseOK"), "1");
    EXPECT_FALSE(machine_.Timer2_Timer());
    // The delay counts from the first tick: tick 1 sets SelfCloseOK, tick 2 is still below 3, tick
    // 3 reaches it.
    EXPECT_TRUE(machine_.Timer2_Timer()) << "third tick reaches StartDelay 3";
    EXPECT_FALSE(machine_.Timer2Enabled);
    machine_.Form_Unload();
    EXPECT_TRUE(launcher_.started.empty());
    EXPECT_EQ(Get("StartQVX", "2"), "2026-12-05 09:07:03");
    EXPECT_TRUE(processes_.kills.empty());
}

TEST_F(StarterMachineTest, ShutdownKillsEveryMonitoredProgramStillRunning) {
    processes_.Run("/usr/bin/unrelated", 5);
    processes_.Run(Main(), 40, /*stubborn=*/true);
    processes_.Run(Engine(), 41);
    machine_.Form_Load();
    EXPECT_FALSE(machine_.Timer2_Timer());
    // The digits come from the list taken before the kills, so both programs still count, and
    // SelfCloseOK has to wait.
    EXPECT_EQ(Get("Restart", "Ready"), "11");
    EXPECT_EQ(machine_.view().List3, (std::vector<std::string>{"40", "41"}));
    EXPECT_EQ(Get("Restart", "SelfCloseOK"), "0");
    // The stubborn main program is asked again each tick until it has gone.
    EXPECT_FALSE(machine_.Timer2_Timer());
    // The engine left the table after the first tick; the stubborn main program keeps the first
    // digit at 1.
    EXPECT_EQ(Get("Restart", "Ready"), "10");
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{40, 41, 40}));
    EXPECT_EQ(machine_.view().List1.size(), 2u);
}

// The old main program still ending, and a new start of it made while the starter waits (listed
// after it): only the old one is ended, and the new one keeps the starter from nothing.
TEST_F(StarterMachineTest, AMainProgramStartedAfterTheStarterIsNeitherEndedNorCounted) {
    // Start times are compared with this one: 120 is older and gets ended, 501 is newer and is
    // left alone, although both have the same path.
    processes_.ownStartTime = 500;
    processes_.Run(Main(), 40, /*stubborn=*/false, /*startTime=*/120);
    processes_.Run(Main(), 90, /*stubborn=*/false, /*startTime=*/501);
    machine_.Form_Load();
    EXPECT_FALSE(machine_.Timer2_Timer());
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{40}));
    EXPECT_EQ(Get("Restart", "Ready"), "10");
    EXPECT_FALSE(machine_.Timer2_Timer());
    // Process 90 is still running under the monitored path, yet the first digit is 0, so the
    // closing goes on and the third tick unloads.
    EXPECT_EQ(Get("Restart", "Ready"), "00");
    EXPECT_EQ(Get("Restart", "SelfCloseOK"), "1");
    EXPECT_TRUE(machine_.Timer2_Timer());
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{40}));
    EXPECT_EQ(machine_.view().List1.size(), 1u) << "the new one is still listed";
}

TEST_F(StarterMachineTest, StartupSparesTheMainProgramAndClosesOnStartOK) {
    Set("Stage", "1");
    processes_.Run(Main(), 40);
    processes_.Run(Engine(), 41);
    machine_.Form_Load();
    EXPECT_FALSE(machine_.Timer2_Timer());
    EXPECT_EQ(Get("Restart", "Ready"), "11");
    // The main program counts in Ready but is not killed in stage 1; the other monitored program
    // is.
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{41}));
    // Written after the load, so the tick has to read StartOK afresh. It closes at tick 2, before
    // StartDelay 3 is reached.
    Set("StartOK", "1");
    EXPECT_TRUE(machine_.Timer2_Timer()) << "not a restart: closes at once";
}

TEST_F(StarterMachineTest, RestartWaitsStartDelayThenStartsTheMainProgram) {
    Set("Stage", "3");
    // In a startup this would close the starter early; a restart still waits for the third tick.
    Set("StartOK", "1");
    machine_.Form_Load();
    EXPECT_EQ(TicksUntilUnload(machine_), 3);
    EXPECT_TRUE(processes_.kills.empty());
    machine_.Form_Unload();
    EXPECT_EQ(launcher_.started, (std::vector<std::string>{Main()}));
}

TEST_F(StarterMachineTest, ClosingByHandInARestartStillStartsTheMainProgram) {
    Set("Stage", "3");
    machine_.Form_Load();
    // No tick has run, so the relaunch depends on the stage and not on StartDelay or SelfCloseOK.
    machine_.Form_Unload();
    EXPECT_EQ(launcher_.started, (std::vector<std::string>{Main()}));
    EXPECT_EQ(Get("StartQVX", "2"), "2026-12-05 09:07:03");
}

TEST_F(StarterMachineTest, AMissingOrTooSmallStartDelayBecomesTen) {
    // Empty and non-numeric text is treated like a number that is too small.
    for (const char* delay : {"0", "", "-4", "abc"}) {
        Set("StartDelay", delay);
        StarterMachine machine({ini_, processes_, launcher_, clock_}, folder_ / "Restart");
        machine.Form_Load();
        EXPECT_EQ(machine.StartDelay, 10) << delay;
        // An earlier round leaves SelfCloseOK at 1 in the shared file, so it is set back before
        // the ticks are counted.
        Set("SelfCloseOK", "0");
        EXPECT_EQ(TicksUntilUnload(machine), 10) << delay;
    }
}

TEST_F(StarterMachineTest, DebugTwoShowsTheListsButNeverSetsSelfCloseOK) {
    Set("Debug", "2");
    processes_.Run(Engine(), 41);
    machine_.Form_Load();
    EXPECT_EQ(machine_.view().Layout, StarterLayout::WithLists);
    // Twelve ticks are well past StartDelay 3, and 0 means that none of them asked to unload. The
    // monitored engine is still killed, so Debug 2 holds back the closing and not the killing.
    EXPECT_EQ(TicksUntilUnload(machine_, 12), 0);
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{41}));
    EXPECT_EQ(Get("Restart", "Ready"), "00");
    EXPECT_EQ(Get("Restart", "SelfCloseOK"), "0");
    EXPECT_EQ(machine_.view().Frame1, "Process (OS: Linux)");
}

TEST_F(StarterMachineTest, APathInAnotherLetterCaseIsNotTheMonitoredProgram) {
    // The folder is the right one and just the file name differs in case, so a comparison that
    // ignores case would kill process 40.
    processes_.Run((folder_ / "lokmarutilities").string(), 40);
    machine_.Form_Load();
    machine_.Timer2_Timer();
    EXPECT_EQ(Get("Restart", "Ready"), "00");
    EXPECT_TRUE(processes_.kills.empty());
}

TEST_F(StarterMachineTest, RestartIniWritesKeepTheMainProgramsKeys) {
    // The starter's Ready write is a read-modify-write: what the main program wrote meanwhile
    // stays.
    machine_.Form_Load();
    Set("RestartFlag", "0");
    machine_.Timer2_Timer();
    EXPECT_EQ(Get("Restart", "RestartFlag"), "0");
    EXPECT_EQ(Get("Restart", "Stage"), "2");
}

// A write that does not reach Restart.ini (its folder gone for a moment) is told on standard
// error, and the kill phase makes it again at the next tick instead of counting it done.
TEST_F(StarterMachineTest, AFailedWriteIsToldAndMadeAgainAtTheNextTick) {
    machine_.Form_Load();
    // Kept so that the retry starts from the same settings, such as stage 2, once the folder is
    // back.
    const std::string kept = folder_.read("Restart/Restart.ini");
    std::filesystem::remove_all(folder_ / "Restart");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(machine_.Timer2_Timer());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(ini_.path()), std::string::npos) << said;
    // The machine's own copy must stay 0 too; a 1 would mark the kill phase as done, and the next
    // tick would not write again.
    EXPECT_EQ(machine_.SelfCloseOK, 0);

    folder_.write("Restart/Restart.ini", kept);
    machine_.Timer2_Timer();
    EXPECT_EQ(Get("Restart", "Ready"), "00");
    EXPECT_EQ(Get("Restart", "SelfCloseOK"), "1");
}

TEST_F(StarterMachineTest, KillProcessButtonAndListSelection) {
    processes_.Run("/usr/bin/a", 5);
    processes_.Run("/usr/bin/b", 6);
    machine_.Form_Load();
    machine_.RefreshProcessList();
    // A refresh selects the first row, which fills Text1 without a call to SelectRunning.
    EXPECT_EQ(machine_.view().List1Index, 0);
    EXPECT_EQ(machine_.view().Text1, "/usr/bin/a");
    machine_.SelectRunning(1);
    EXPECT_EQ(machine_.view().Text1, "/usr/bin/b");
    EXPECT_EQ(machine_.view().Text2, "6");
    // No tick runs in this test and neither process is monitored, so the recorded kill can come
    // only from this call, and it must follow the selected row 1.
    machine_.KillSelectedProcess();
    EXPECT_EQ(processes_.kills, (std::vector<std::int32_t>{6}));
}

// Gives the list tests a group name of their own while reusing the whole fixture.
class MonitoringListTest : public StarterMachineTest {};

TEST_F(MonitoringListTest, EntriesResolveBelowTheFolderAboveTheStarter) {
    TempFolder other;
    // "Restart" also begins a folder name further up, so a search for its first occurrence in the
    // path would cut at the wrong place; the base has to be the folder directly above the
    // starter's.
    const auto base = other / "Restart-x" / "app";
    const std::string path = (base / "Restart/Restart.ini").string();
    other.write("Restart-x/app/Restart/Restart.ini", "");
    struct Case {
        const char* entry;
        std::string expected;
    };
    // The entries cover a plain name, a backslash as separator, blanks around the text and a
    // leading separator; the last must not turn the entry into an absolute path.
    const Case cases[] = {
        {"LokmarUtilities", (base / "LokmarUtilities").string()},
        {"Backup\\BackupEngine", (base / "Backup/BackupEngine").string()},
        {"  services/bin/tool ", (base / "services/bin/tool").string()},
        {"\\Data\\x", (base / "Data/x").string()},
    };
    WriteIniValue("Monitoring", "Count", "4", path);
    // The keys count from 1 and the array from 0.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        WriteIniValue("Monitoring", std::to_string(i + 1), cases[i].entry, path);
    const auto programs = ReadMonitoredPrograms(RestartIniFile(path), base / "Restart");
    ASSERT_EQ(programs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(programs[i].Path(), cases[i].expected) << cases[i].entry;
        EXPECT_EQ(programs[i].ProcessId, -1);
    }
}

TEST_F(MonitoringListTest, ABadCountNeverRelaunchesAnEmptyPathNorOverruns) {
    // Only a restart starts the main program on unload, so in another stage the empty launch list
    // at the end would prove nothing.
    Set("Stage", "3");
    struct Case {
        const char* count;
        std::size_t programs;
    };
    // Counts that are empty, not a number or negative give no programs, and 40 is cut to 10. With
    // 3 the list keeps three rows, although the first entry is empty and no third one was written.
    for (const Case c : {Case{"", 0}, Case{"x", 0}, Case{"-3", 0}, Case{"40", 10}, Case{"3", 3}}) {
        WriteIniValue("Monitoring", "Count", c.count, ini_.path());
        WriteIniValue("Monitoring", "1", "", ini_.path()); // the main program's entry empty
        StarterMachine machine({ini_, processes_, launcher_, clock_}, folder_ / "Restart");
        machine.Form_Load();
        EXPECT_EQ(machine.MonitoredPrograms.size(), c.programs) << c.count;
        machine.Timer2_Timer();
        // The main program's path comes from the first entry, which is absent or empty in all
        // these cases, so unloading must start nothing.
        machine.Form_Unload();
    }
    EXPECT_TRUE(launcher_.started.empty());
}

} // namespace
} // namespace lokmar::starter
