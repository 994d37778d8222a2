#include "app/startup/StartupPaths.h"

#include "core/AppSettings.h"

#include <filesystem>

namespace lokmar {

void SetStartupPaths(AppPaths& paths, const std::string& programDir) {
    std::string folder = programDir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    paths.DBConnectIniPath = folder + "/Data/DBConnect.ini";
    paths.RestartIniPath = folder + "/Restart/Restart.ini";
    paths.SettingIniPath = folder + "/Setting.ini";
    paths.AppPath = folder;
    paths.BackupSettingIniPath = folder + "/Backup/Setting.ini";
    paths.CacheIniPath = folder + "/temp/cache.ini";
}

void CreateDataFolders(const std::string& programDir) {
    for (const char* folder : kDataFolders) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(programDir) / folder, ignored);
    }
}

} // namespace lokmar
