/*
 * Connects the stage machine's interfaces to the real file, process list and launcher, mostly by
 * passing calls straight on. The machine holds only references to these objects, so they must
 * outlive it.
 */
#pragma once

// The starter's ports on the real system: Restart.ini on disk under its lock, the /proc
// process list, and detached program starts.

#include "core/LockedIni.h"
#include "platform/ProcessList.h"
#include "starter/machine/StarterPorts.h"

namespace lokmar::starter {

class RestartIniFile final : public RestartIni {
public:
    explicit RestartIniFile(std::string path,
                            int lockWaitMilliseconds = IniFileLock::kRewriteWaitMilliseconds)
        : path_(std::move(path)), lockWaitMilliseconds_(lockWaitMilliseconds) {}
    std::string Read(std::string_view section, std::string_view key) const override;
    std::string ReadText(std::string_view section, std::string_view key) const override;
    bool Write(std::string_view section, std::string_view key, std::string_view value) override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    // Longest wait for the file's lock in one Write, which turns it into a new deadline at each
    // call.
    int lockWaitMilliseconds_;
};

class ProcProcesses final : public StarterProcesses {
public:
    explicit ProcProcesses(std::filesystem::path procRoot = "/proc");
    void GetProcessList() override { list_.GetProcessList(); }
    // The reference points into list_; StarterMachine copies the entries right after it calls
    // GetProcessList.
    const std::vector<ProcessEntry>& RunningProcesses() const override {
        return list_.RunningProcesses;
    }
    int PlatformId() const override { return list_.PlatformId; }
    void KillProcess(std::int32_t pid) override { list_.KillProcess(pid); }
    std::uint64_t OwnStartTime() const override { return ownStartTime_; }

private:
    ProcessList list_;
    // Set once in the constructor. It stays 0 when no entry for this process is found under
    // procRoot, and StartedAfterStarter then excludes no program.
    std::uint64_t ownStartTime_ = 0;
};

class DetachedLauncher final : public StarterLauncher {
public:
    bool Start(const std::string& program) override;
};

} // namespace lokmar::starter
