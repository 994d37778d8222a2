#include "starter/machine/SystemPorts.h"

#include "core/Ini.h"
#include "core/LockedIni.h"
#include "platform/DetachedProcess.h"

#include <cstring>
#include <iostream>
#include <unistd.h>

namespace lokmar::starter {

std::string RestartIniFile::Read(std::string_view section, std::string_view key) const {
    return ReadIniValue(section, key, path_);
}

std::string RestartIniFile::ReadText(std::string_view section, std::string_view key) const {
    return ReadIniText(section, key, path_);
}

bool RestartIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // A failure is told on standard error where it happens: the starter keeps no log.
    return WriteIniValueLocked(section, key, value, path_, LockDeadlineIn(lockWaitMilliseconds_)) !=
           0;
}

ProcProcesses::ProcProcesses(std::filesystem::path procRoot) : list_(procRoot) {
    // A prepared folder (tests) does not hold this process: its start time stays unknown.
    if (const auto self = ReadProcessEntry(procRoot, ::getpid()))
        ownStartTime_ = self->StartTime;
}

bool DetachedLauncher::Start(const std::string& program) {
    const DetachedStart started = StartDetachedProcess(program, {});
    if (!started.started()) {
        // The starter keeps no log of its own; whoever started it sees this.
        std::cerr << "Lokmar_Starter: cannot start " << program << ": "
                  << std::strerror(started.error) << '\n';
    }
    return started.started();
}

} // namespace lokmar::starter
