/*
 * Serialises rewrites of an INI file between processes through an flock on a lock file beside it.
 * Constructing a LockedIniFile constructs its IniFileLock, whose take() tries for the lock and
 * records the outcome; WriteValue then refuses to write unless the lock was had.
 * WriteIniValueLocked wraps this for a single key. The lock lasts as long as the object, so reads
 * and writes that depend on each other belong inside one object's lifetime.
 */
#include "core/LockedIni.h"

#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "core/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <thread>

namespace lokmar {

namespace {

// Also on standard error, for the helper programs, which keep no log of their own.
void ReportIniProblem(std::string_view tag, const std::string& problem) {
    std::cerr << problem << std::endl;
    TrapError("LockedIni", tag, problem);
}

std::string NothingWritten(const std::string& iniPath) {
    return "; nothing written to " + iniPath;
}

} // namespace

LockDeadline LockDeadlineIn(int waitMilliseconds) {
    // The steady clock does not jump when the system time is set, so a wait keeps its length.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
}

IniFileLock::IniFileLock(const std::string& iniPath, int waitMilliseconds)
    : IniFileLock(iniPath, LockDeadlineIn(waitMilliseconds)) {}

// The lock sits on a separate file because a write replaces the INI file by renaming: a lock on
// the INI file itself would stay with the replaced one. O_CLOEXEC keeps a started program from
// inheriting the descriptor and with it the lock.
IniFileLock::IniFileLock(const std::string& iniPath, LockDeadline deadline)
    : fd_(::open(LockPathOf(iniPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode)) {
    take(iniPath, deadline);
}

IniFileLock::IniFileLock(const std::string& iniPath, TryLockOnce)
    : fd_(::open(LockPathOf(iniPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode)) {
    take(iniPath, std::nullopt);
}

void IniFileLock::take(const std::string& iniPath, std::optional<LockDeadline> deadline) {
    // Copied first, since the string work below may change errno.
    const int openError = errno;
    const std::string lockPath = LockPathOf(iniPath);
    if (!fd_) {
        ReportIniProblem("IniFileLockError", "the lock file " + lockPath + " cannot be opened (" +
                                                 std::strerror(openError) + ")" +
                                                 NothingWritten(iniPath));
        return;
    }
    // A bounded wait keeps a single-threaded window program from hanging on a stuck peer. A
    // deadline already passed still gets one try.
    for (;;) {
        // An flock belongs to one opening of the file, so a second lock object for the same INI
        // file conflicts even within this process. Calling WriteIniValueLocked while a
        // LockedIniFile holds that file would wait for its own caller until the deadline.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        const int error = errno;
        // A signal interrupted the call, which says nothing about the lock, so it is tried again
        // at once.
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK) {
            ReportIniProblem("IniFileLockError", "the lock " + lockPath + " cannot be taken (" +
                                                     std::strerror(error) + ")" +
                                                     NothingWritten(iniPath));
            return;
        }
        // Only a try without a deadline sets busy_; a timed wait that runs out leaves it false and
        // is logged instead.
        if (!deadline) {
            busy_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= *deadline) {
            ReportIniProblem("IniFileLockError", "the lock " + lockPath +
                                                     " was held by another process past the wait" +
                                                     NothingWritten(iniPath));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LockedIniFile::LockedIniFile(std::string iniPath, int waitMilliseconds)
    : LockedIniFile(std::move(iniPath), LockDeadlineIn(waitMilliseconds)) {}

// path_ is declared before lock_ and so is initialised first; lock_ reads the moved-in path, not
// the emptied parameter.
LockedIniFile::LockedIniFile(std::string iniPath, LockDeadline deadline)
    : path_(std::move(iniPath)), lock_(path_, deadline) {}

LockedIniFile::LockedIniFile(std::string iniPath, TryLockOnce)
    : path_(std::move(iniPath)), lock_(path_, TryLockOnce{}) {}

// Reads do not check locked(). Only a value read under the lock is sure to be current for a
// following WriteValue, as long as the other writers take the lock too.
std::string LockedIniFile::ReadValue(std::string_view section, std::string_view key) const {
    return ReadIniValue(section, key, path_);
}

std::string LockedIniFile::ReadText(std::string_view section, std::string_view key) const {
    return ReadIniText(section, key, path_);
}

int LockedIniFile::WriteValue(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!locked())
        return 0; // the lock's failure is logged already
    if (WriteIniValue(section, key, value, path_) != 0)
        return 1;
    ReportIniProblem("WriteIniValueError", "[" + std::string(section) + "] " + std::string(key) +
                                               "=" + std::string(value) +
                                               " could not be written to " + path_);
    return 0;
}

int WriteIniValueLocked(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& iniPath) {
    return WriteIniValueLocked(section, key, value, iniPath,
                               LockDeadlineIn(IniFileLock::kRewriteWaitMilliseconds));
}

int WriteIniValueLocked(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& iniPath, LockDeadline deadline) {
    // The lock is released when file goes out of scope, after the write has finished.
    LockedIniFile file(iniPath, deadline);
    return file.WriteValue(section, key, value);
}

} // namespace lokmar
