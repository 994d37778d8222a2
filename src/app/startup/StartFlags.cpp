#include "app/startup/StartFlags.h"

#include "core/AppSettings.h"
#include "core/LockedIni.h"

namespace lokmar {

void WriteStartFlags(const std::string& restartIniPath) {
    static constexpr const char* kStartMarks[][2] = {
        {"StartOK", "0"}, {"RestartFlag", "0"}, {"SelfCloseOK", "0"}, {"Stage", "1"}};
    for (const auto& [key, value] : kStartMarks)
        WriteIniValueLocked("Restart", key, value, restartIniPath);
}

void MarkStartOK(const std::string& restartIniPath) {
    WriteIniValueLocked("Restart", "StartOK", "1", restartIniPath);
}

void WriteShutdownFlags(const AppPaths& paths, bool managerIdentity, bool restart) {
    WriteIniValueLocked("Restart", "SelfCloseOK", "0", paths.RestartIniPath);
    WriteIniValueLocked("Restart", "StartOK", "0", paths.RestartIniPath);
    if (managerIdentity)
        WriteIniValueLocked("General", "Close", "1", paths.BackupSettingIniPath);
    WriteIniValueLocked("Restart", "Stage", restart ? "3" : "2", paths.RestartIniPath);
    if (managerIdentity)
        WriteIniValueLocked("General", "Close", "1", paths.BackupSettingIniPath);
}

void MarkOpenBrowserNow(const std::string& cacheIniPath) {
    WriteIniValueLocked("UI", "OpenBrowserNow", "1", cacheIniPath);
}

} // namespace lokmar
