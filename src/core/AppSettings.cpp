/*
 * Each accessor keeps its object in a function-local static, built on the first call and shared by
 * every later caller, so a write through one reference is seen through all; AppPathsFor alone
 * touches no shared state.
 */
#include "core/AppSettings.h"

namespace lokmar {

AppSettings& appSettings() {
    static AppSettings settings;
    return settings;
}

AppMessages& appMessages() {
    static AppMessages messages;
    return messages;
}

const std::string& AppMsg(int index) {
    // A negative index becomes a huge value in the cast, so at() throws std::out_of_range for it
    // too.
    return appMessages().AppMsg.at(static_cast<std::size_t>(index));
}

ModelTable& modelTable() {
    static ModelTable table;
    return table;
}

AppIdentity& appIdentity() {
    static AppIdentity identity;
    return identity;
}

AppPaths& appPaths() {
    static AppPaths paths;
    return paths;
}

AppPaths AppPathsFor(const std::string& programFolder) {
    AppPaths paths;
    paths.AppPath = programFolder;
    paths.SettingIniPath = programFolder + "/Setting.ini";
    paths.CacheIniPath = programFolder + "/temp/cache.ini";
    paths.RestartIniPath = programFolder + "/Restart/Restart.ini";
    paths.DBConnectIniPath = programFolder + "/Data/DBConnect.ini";
    paths.BackupSettingIniPath = programFolder + "/Backup/Setting.ini";
    return paths;
}

} // namespace lokmar
