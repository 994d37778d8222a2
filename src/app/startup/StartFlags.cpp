#include "app/startup/StartFlags.h"

#include "core/AppSettings.h"
#include "core/Ini.h"

namespace lokmar {

void WriteStartFlags(const std::string& restartIniPath) {
    static constexpr const char* kStartMarks[][2] = {
        {"StartOK", "0"}, {"RestartFlag", "0"}, {"SelfCloseOK", "0"}, {"Stage", "1"}};
    for (const auto& [key, value] : kStartMarks)
        WriteIniValue("Restart", key, value, restartIniPath);
}

void MarkStartOK(const std::string& restartIniPath) {
    WriteIniValue("Restart", "StartOK", "1", restartIniPath);
}

void WriteShutdownFlags(const AppPaths& paths, bool managerIdentity, bool restart) {
    WriteIniValue("Restart", "SelfCloseOK", "0", paths.RestartIniPath);
    WriteIniValue("Restart", "StartOK", "0", paths.RestartIniPath);
    if (managerIdentity)
        WriteIniValue("General", "Close", "1", paths.BackupSettingIniPath);
    WriteIniValue("Restart", "Stage", restart ? "3" : "2", paths.RestartIniPath);
    if (managerIdentity)
        WriteIniValue("General", "Close", "1", paths.BackupSettingIniPath);
}

void MarkOpenBrowserNow(const std::string& cacheIniPath) {
    WriteIniValue("UI", "OpenBrowserNow", "1", cacheIniPath);
}

} // namespace lokmar
