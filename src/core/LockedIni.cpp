#include "core/LockedIni.h"

#include "core/ErrorTrap.h"
#include "core/Ini.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <thread>

namespace lokmar {

IniFileLock::IniFileLock(const std::string& iniPath, int waitMilliseconds)
    : fd_(::open(LockPathOf(iniPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (!fd_)
        return;
    // A bounded wait keeps a single-threaded window program from hanging on a stuck peer.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string problem =
                "the lock " + LockPathOf(iniPath) + " was held by another process for over " +
                std::to_string(waitMilliseconds) + " ms; nothing written to " + iniPath;
            // Also for the helper programs, which keep no log of their own.
            std::cerr << problem << std::endl;
            TrapError("LockedIni", "IniFileLockError", problem);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LockedIniFile::LockedIniFile(std::string iniPath, int waitMilliseconds)
    : path_(std::move(iniPath)), lock_(path_, waitMilliseconds) {}

std::string LockedIniFile::ReadValue(std::string_view section, std::string_view key) const {
    return ReadIniValue(section, key, path_);
}

std::string LockedIniFile::ReadText(std::string_view section, std::string_view key) const {
    return ReadIniText(section, key, path_);
}

int LockedIniFile::WriteValue(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!locked())
        return 0;
    return WriteIniValue(section, key, value, path_);
}

int WriteIniValueLocked(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& iniPath) {
    LockedIniFile file(iniPath);
    return file.WriteValue(section, key, value);
}

} // namespace lokmar
