#pragma once

// Read-modify-write of an INI file that another process rewrites too (Restart.ini between the
// program and the starter, services.ini, the backup engine's Setting.ini). Every INI write
// reads the whole file and replaces it, so two writers racing would lose one write; holding an
// advisory lock on "<file>.lock" beside the file for the read-modify-write serialises them.
// Every process that rewrites the file must take the same lock.

#include "platform/UniqueFd.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// The moment a wait for the lock gives up. Several rewrites that belong together (the marks of
// one start or one close) share one, so a stuck peer holds their thread for one wait, not for
// one wait per rewrite.
using LockDeadline = std::chrono::steady_clock::time_point;

// Asks for the lock without waiting, for a thread that must not stop (the window's): a lock
// another process holds is then no failure, only busy(), and the caller asks again at its next
// tick.
struct TryLockOnce {};

// Holds the exclusive lock on "<iniPath>.lock" (created when missing) for its lifetime. When
// the lock file cannot be opened (folder missing), flock fails, or another holder keeps it past
// the deadline, locked() is false and the failure is logged (error log and standard error).
class IniFileLock {
public:
    // A holder keeps the lock for one rewrite of a small file; on a loaded machine (a full disk
    // queue, a starved process) that can take seconds, so the wait allows for far more.
    static constexpr int kRewriteWaitMilliseconds = 30000;

    explicit IniFileLock(const std::string& iniPath,
                         int waitMilliseconds = kRewriteWaitMilliseconds);
    IniFileLock(const std::string& iniPath, LockDeadline deadline);
    IniFileLock(const std::string& iniPath, TryLockOnce);
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;

    bool locked() const { return locked_; }
    // A try found the lock held by another process (nothing logged).
    bool busy() const { return busy_; }
    static std::string LockPathOf(const std::string& iniPath) { return iniPath + ".lock"; }

private:
    // Waits until deadline; without one, a single try that leaves a held lock unreported.
    void take(const std::string& iniPath, std::optional<LockDeadline> deadline);

    UniqueFd fd_;
    bool locked_ = false;
    bool busy_ = false;
};

// A deadline waitMilliseconds from now.
LockDeadline LockDeadlineIn(int waitMilliseconds);

// An INI file opened for a locked read-modify-write: reads and writes go through the INI
// functions while the lock is held, so several keys change together and nobody's write in
// between is lost. Without the lock nothing is written: an unlocked rewrite could erase another
// process's write in silence. Every failure is logged and WriteValue returns 0, so the caller
// keeps its value and writes it again later.
class LockedIniFile {
public:
    explicit LockedIniFile(std::string iniPath,
                           int waitMilliseconds = IniFileLock::kRewriteWaitMilliseconds);
    LockedIniFile(std::string iniPath, LockDeadline deadline);
    LockedIniFile(std::string iniPath, TryLockOnce);

    std::string ReadValue(std::string_view section, std::string_view key) const; // "0" if missing
    std::string ReadText(std::string_view section, std::string_view key) const;  // "" if missing
    // 1 when written; 0 when the lock was not had or the file could not be written (logged).
    [[nodiscard]] int WriteValue(std::string_view section, std::string_view key,
                                 std::string_view value);

    bool locked() const { return lock_.locked(); }
    bool busy() const { return lock_.busy(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    IniFileLock lock_;
};

// WriteIniValue under the file's lock; 0 (nothing written, the failure logged) without the lock
// or when the write fails.
[[nodiscard]] int WriteIniValueLocked(std::string_view section, std::string_view key,
                                      std::string_view value, const std::string& iniPath);
[[nodiscard]] int WriteIniValueLocked(std::string_view section, std::string_view key,
                                      std::string_view value, const std::string& iniPath,
                                      LockDeadline deadline);

} // namespace lokmar
