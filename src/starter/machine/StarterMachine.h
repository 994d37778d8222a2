#pragma once

#include "core/Clock.h"
#include "platform/ProcessEntry.h"
#include "starter/machine/StarterPorts.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lokmar::starter {

// The window sizes the Debug key chooses.
enum class StarterLayout {
    Design,    // any other Debug value: as designed
    Compact,   // Debug 0: stage text only, 7440 x 1455 twips
    WithLists, // Debug 1 or 2: with the process lists, 8415 x 5400 twips
};

// What the window shows; the form copies it into its controls after every step.
struct StarterView {
    std::string Caption = "Startup";
    std::string Label1 = "Starting Vorlane...";
    std::string Frame1 = "Process (OS: )";
    StarterLayout Layout = StarterLayout::Design;
    std::vector<std::string> List1; // running processes, folder + file name
    std::vector<std::string> List2; // monitored programs
    std::vector<std::string> List3; // their process ids, "-1" when not running
    int List1Index = -1;            // selected line of List1
    std::string Text1;              // path of the selected process
    std::string Text2;              // its process id
};

// The starter's one-second stage machine over Restart.ini: it waits until the main program has
// gone, ends the monitored programs that still run, records what it found, closes after
// StartDelay ticks and, for a restart, starts the main program again.
class StarterMachine {
public:
    struct Ports {
        RestartIni& ini;
        StarterProcesses& processes;
        StarterLauncher& launcher;
        const Clock& clock;
    };
    StarterMachine(Ports ports, std::filesystem::path starterFolder);

    void Form_Load();
    // One tick of Timer2; true when the window must unload now.
    bool Timer2_Timer();
    void Form_Unload();

    void ApplyDebugLayout();
    void LoadMonitoringList();
    void ReadRestartFlags();
    void RefreshProcessList();
    void KillSelectedProcess();    // Command2
    void SelectRunning(int index); // List1_Click

    int Stage = 0;
    int StartDelay = 0;
    int Debug = 0;
    int StartOK = 0;
    int SelfCloseOK = 0;
    std::int32_t TickCounter = 0;
    int StartStopCounter = 0;
    std::vector<ProcessEntry> MonitoredPrograms;
    std::string ReadyText;
    bool Timer2Enabled = false;

    const StarterView& view() const { return view_; }
    // The running processes of the last refresh, in List1's order.
    const std::vector<ProcessEntry>& running() const { return running_; }

private:
    void ShowStageText(bool withCounter);
    void StampStartStop();
    void KillPhase();
    bool StartedAfterStarter(const ProcessEntry& process) const;

    Ports ports_;
    std::filesystem::path starterFolder_;
    StarterView view_;
    std::vector<ProcessEntry> running_;
};

// The general date-and-time text the starter stamps into section StartQVX.
std::string GeneralDateTime(const LocalDateTime& when);

} // namespace lokmar::starter
