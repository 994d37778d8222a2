#include "starter/machine/StarterMachine.h"

#include "core/DateFormat.h"
#include "starter/machine/MonitoringList.h"

#include <algorithm>

namespace lokmar::starter {
namespace {

constexpr const char* kSection = "Restart";
constexpr int kDefaultStartDelay = 10;

struct StageText {
    int stage;
    const char* caption;
    const char* label;
};
constexpr StageText kStageTexts[] = {
    {1, "Startup", "Starting Vorlane..."},
    {2, "Shutdown", "Shutting down Vorlane..."},
    {3, "Restart", "Restarting Vorlane..."},
};

struct PlatformName {
    int id;
    const char* caption;
};
constexpr PlatformName kPlatformNames[] = {
    {1, "Process (OS: Win95/98)"},
    {2, "Process (OS: NT/XP)"},
    {3, "Process (OS: Linux)"},
};

} // namespace

std::string GeneralDateTime(const LocalDateTime& when) {
    return FormatDateText(when, "YYYY-MM-DD HH:NN:SS");
}

StarterMachine::StarterMachine(Ports ports, std::filesystem::path starterFolder)
    : ports_(ports), starterFolder_(std::move(starterFolder)) {}

void StarterMachine::Form_Load() {
    ApplyDebugLayout();
    StartOK = 0;
    TickCounter = 0;
    StartStopCounter = 0;
    StampStartStop();
    StartDelay = SmallNumber(ports_.ini.Read(kSection, "StartDelay"));
    if (StartDelay < 1)
        StartDelay = kDefaultStartDelay;
    Stage = SmallNumber(ports_.ini.Read(kSection, "Stage"));
    ShowStageText(false);
    ReadRestartFlags();
    LoadMonitoringList();
    Timer2Enabled = true;
}

void StarterMachine::ApplyDebugLayout() {
    Debug = SmallNumber(ports_.ini.Read(kSection, "Debug"));
    switch (Debug) {
    case 0:
        view_.Layout = StarterLayout::Compact;
        break;
    case 1:
    case 2:
        view_.Layout = StarterLayout::WithLists;
        break;
    default:
        view_.Layout = StarterLayout::Design;
        break;
    }
}

void StarterMachine::LoadMonitoringList() {
    MonitoredPrograms = ReadMonitoredPrograms(ports_.ini, starterFolder_);
    view_.List2.clear();
    view_.List3.clear();
    for (const ProcessEntry& program : MonitoredPrograms) {
        view_.List2.push_back(program.Path());
        view_.List3.push_back("-1");
    }
}

void StarterMachine::ReadRestartFlags() {
    StartOK = SmallNumber(ports_.ini.Read(kSection, "StartOK"));
}

bool StarterMachine::Timer2_Timer() {
    ++TickCounter;
    ShowStageText(true);
    ReadRestartFlags();
    if (StartOK != 0) {
        // In a restart the new main program may already be up: the window still stays its
        // StartDelay ticks.
        return TickCounter >= StartDelay || Stage != 3;
    }
    SelfCloseOK = SmallNumber(ports_.ini.Read(kSection, "SelfCloseOK"));
    if (SelfCloseOK == 0) {
        KillPhase();
    } else if (SelfCloseOK == 1 && TickCounter >= StartDelay) {
        Timer2Enabled = false;
        return true;
    }
    return false;
}

void StarterMachine::KillPhase() {
    RefreshProcessList();
    ReadyText.clear();
    for (std::size_t i = 0; i < MonitoredPrograms.size(); ++i) {
        ProcessEntry& program = MonitoredPrograms[i];
        if (program.ProcessId == -1) {
            program.RunState = "0";
        } else {
            program.RunState = "1";
            // At a start-up the main program is meant to run; only the others are ended.
            if (!(i == 0 && Stage == 1))
                ports_.processes.KillProcess(program.ProcessId);
        }
        ReadyText += program.RunState;
    }
    // SelfCloseOK follows only a Ready that reached the file. A write that failed is made again
    // at the next tick: the kill phase runs as long as SelfCloseOK reads 0.
    if (!ports_.ini.Write(kSection, "Ready", ReadyText))
        return;
    if (ReadyText.find('1') == std::string::npos && Debug <= 1)
        SelfCloseOK = ports_.ini.Write(kSection, "SelfCloseOK", "1") ? 1 : 0;
}

void StarterMachine::RefreshProcessList() {
    view_.List1.clear();
    for (std::size_t j = 0; j < MonitoredPrograms.size(); ++j) {
        view_.List3[j] = "-1";
        MonitoredPrograms[j].ProcessId = -1;
    }
    ports_.processes.GetProcessList();
    running_ = ports_.processes.RunningProcesses();
    for (const ProcessEntry& process : running_) {
        const std::string path = process.Path();
        view_.List1.push_back(path);
        const auto line = std::find(view_.List2.begin(), view_.List2.end(), path);
        if (line == view_.List2.end() || StartedAfterStarter(process))
            continue;
        const auto j = static_cast<std::size_t>(line - view_.List2.begin());
        view_.List3[j] = std::to_string(process.ProcessId);
        MonitoredPrograms[j].ProcessId = process.ProcessId;
    }
    SelectRunning(running_.empty() ? -1 : 0);
    const int platform = ports_.processes.PlatformId();
    for (const auto& name : kPlatformNames)
        if (name.id == platform)
            view_.Frame1 = name.caption;
}

// The programs the starter was called to end were running before it. A monitored program that
// started later is a new start (the restart of another starter, or the user's), which resets
// SelfCloseOK to 0 and so opens the kill phase again: it is neither ended nor counted.
bool StarterMachine::StartedAfterStarter(const ProcessEntry& process) const {
    const std::uint64_t own = ports_.processes.OwnStartTime();
    return own != 0 && process.StartTime > own;
}

void StarterMachine::SelectRunning(int index) {
    if (index < 0 || index >= static_cast<int>(running_.size()))
        return;
    view_.List1Index = index;
    view_.Text1 = view_.List1[static_cast<std::size_t>(index)];
    view_.Text2 = std::to_string(running_[static_cast<std::size_t>(index)].ProcessId);
}

void StarterMachine::KillSelectedProcess() {
    const int index = view_.List1Index;
    if (index >= 0 && index < static_cast<int>(running_.size()))
        ports_.processes.KillProcess(running_[static_cast<std::size_t>(index)].ProcessId);
}

void StarterMachine::Form_Unload() {
    Timer2Enabled = false;
    StampStartStop();
    Stage = SmallNumber(ports_.ini.Read(kSection, "Stage"));
    if (Stage == 3 && !MonitoredPrograms.empty() && MonitoredPrograms[0].HasExecutable())
        ports_.launcher.Start(MonitoredPrograms[0].Path());
}

void StarterMachine::ShowStageText(bool withCounter) {
    for (const auto& text : kStageTexts) {
        if (text.stage != Stage)
            continue;
        view_.Caption = text.caption;
        view_.Label1 = text.label;
        if (withCounter)
            view_.Label1 += std::to_string(TickCounter);
    }
}

void StarterMachine::StampStartStop() {
    ++StartStopCounter;
    // The stamp only records the time; one that did not reach the file is told on standard
    // error, and the starter goes on.
    [[maybe_unused]] const bool stamped = ports_.ini.Write(
        "StartQVX", std::to_string(StartStopCounter), GeneralDateTime(ports_.clock.localNow()));
}

} // namespace lokmar::starter
