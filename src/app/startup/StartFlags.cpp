#include "app/startup/StartFlags.h"

#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/LockedIni.h"

#include <string>

namespace lokmar {

namespace {

// The starter reads these marks; one that did not reach the disk (full, read-only) is logged,
// and the program carries on.
void writeMark(std::string_view section, std::string_view key, std::string_view value,
               const std::string& path) {
    if (WriteIniValueLocked(section, key, value, path) == 0) {
        TrapError("GeneralFunction", "WriteIniValueError",
                  "[" + std::string(section) + "] " + std::string(key) + "=" + std::string(value) +
                      " could not be written to " + path);
    }
}

} // namespace

void WriteStartFlags(const std::string& restartIniPath) {
    static constexpr const char* kStartMarks[][2] = {
        {"StartOK", "0"}, {"RestartFlag", "0"}, {"SelfCloseOK", "0"}, {"Stage", "1"}};
    for (const auto& [key, value] : kStartMarks)
        writeMark("Restart", key, value, restartIniPath);
}

void MarkStartOK(const std::string& restartIniPath) {
    writeMark("Restart", "StartOK", "1", restartIniPath);
}

void WriteShutdownFlags(const AppPaths& paths, bool managerIdentity, bool restart) {
    writeMark("Restart", "SelfCloseOK", "0", paths.RestartIniPath);
    writeMark("Restart", "StartOK", "0", paths.RestartIniPath);
    if (managerIdentity)
        writeMark("General", "Close", "1", paths.BackupSettingIniPath);
    writeMark("Restart", "Stage", restart ? "3" : "2", paths.RestartIniPath);
    if (managerIdentity)
        writeMark("General", "Close", "1", paths.BackupSettingIniPath);
}

void MarkOpenBrowserNow(const std::string& cacheIniPath) {
    WriteIniValueLocked("UI", "OpenBrowserNow", "1", cacheIniPath);
}

} // namespace lokmar
