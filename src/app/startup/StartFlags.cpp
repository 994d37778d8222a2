#include "app/startup/StartFlags.h"

#include "core/AppSettings.h"
#include "core/LockedIni.h"

#include <string>

namespace lokmar {

namespace {

// The marks of one start or one close share one wait for the locks, so a stuck peer holds the
// window's thread at most this long per start or close, not this long per mark.
constexpr int kMarksWaitMilliseconds = 10000;

// The starter reads these marks; one that did not reach the disk (lock not had, disk full,
// read-only) is logged where it failed, and the program carries on.
bool writeMark(std::string_view section, std::string_view key, std::string_view value,
               const std::string& path, LockDeadline deadline) {
    return WriteIniValueLocked(section, key, value, path, deadline) != 0;
}

} // namespace

bool WriteStartFlags(const std::string& restartIniPath) {
    static constexpr const char* kStartMarks[][2] = {
        {"StartOK", "0"}, {"RestartFlag", "0"}, {"SelfCloseOK", "0"}, {"Stage", "1"}};
    const LockDeadline deadline = LockDeadlineIn(kMarksWaitMilliseconds);
    bool all = true;
    for (const auto& [key, value] : kStartMarks)
        all = writeMark("Restart", key, value, restartIniPath, deadline) && all;
    return all;
}

bool MarkStartOK(const std::string& restartIniPath) {
    return writeMark("Restart", "StartOK", "1", restartIniPath,
                     LockDeadlineIn(kMarksWaitMilliseconds));
}

bool WriteShutdownFlags(const AppPaths& paths, bool managerIdentity, bool restart) {
    const LockDeadline deadline = LockDeadlineIn(kMarksWaitMilliseconds);
    struct Mark {
        bool wanted;
        const std::string& path;
        const char* section;
        const char* key;
        const char* value;
    };
    const Mark marks[] = {
        {true, paths.RestartIniPath, "Restart", "SelfCloseOK", "0"},
        {true, paths.RestartIniPath, "Restart", "StartOK", "0"},
        {managerIdentity, paths.BackupSettingIniPath, "General", "Close", "1"},
        {true, paths.RestartIniPath, "Restart", "Stage", restart ? "3" : "2"},
        {managerIdentity, paths.BackupSettingIniPath, "General", "Close", "1"},
    };
    bool all = true;
    for (const Mark& mark : marks)
        if (mark.wanted)
            all = writeMark(mark.section, mark.key, mark.value, mark.path, deadline) && all;
    return all;
}

bool MarkOpenBrowserNow(const std::string& cacheIniPath) {
    return writeMark("UI", "OpenBrowserNow", "1", cacheIniPath,
                     LockDeadlineIn(kMarksWaitMilliseconds));
}

} // namespace lokmar
