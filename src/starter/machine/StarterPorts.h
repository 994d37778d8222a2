#pragma once

// What the starter's stage machine needs of the world, behind small interfaces so that tests
// drive it tick by tick: Restart.ini, the running processes, and starting a program. The clock
// is the core's Clock.

#include "platform/ProcessEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lokmar::starter {

class RestartIni {
public:
    virtual ~RestartIni() = default;
    // The value, "0" when the key is missing (numbers).
    virtual std::string Read(std::string_view section, std::string_view key) const = 0;
    // The value, "" when the key is missing (paths).
    virtual std::string ReadText(std::string_view section, std::string_view key) const = 0;
    // One read-modify-write, under the lock the main program takes too; false when it did not
    // reach the file (the failure is told on standard error).
    [[nodiscard]] virtual bool Write(std::string_view section, std::string_view key,
                                     std::string_view value) = 0;
};

class StarterProcesses {
public:
    virtual ~StarterProcesses() = default;
    // Takes a fresh list: RunningProcesses and PlatformId.
    virtual void GetProcessList() = 0;
    virtual const std::vector<ProcessEntry>& RunningProcesses() const = 0;
    virtual int PlatformId() const = 0;
    virtual void KillProcess(std::int32_t pid) = 0;
    // When the starter itself started, in the clock of ProcessEntry::StartTime; 0 when unknown
    // (then every listed program counts as one the starter was called to end).
    virtual std::uint64_t OwnStartTime() const { return 0; }
};

class StarterLauncher {
public:
    virtual ~StarterLauncher() = default;
    // Starts the program without arguments, not awaited; false when it cannot start.
    virtual bool Start(const std::string& program) = 0;
};

} // namespace lokmar::starter
