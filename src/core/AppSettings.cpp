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
    return AppPaths{programFolder,
                    programFolder + "/Setting.ini",
                    programFolder + "/temp/cache.ini",
                    programFolder + "/Restart/Restart.ini",
                    programFolder + "/Data/DBConnect.ini",
                    programFolder + "/Backup/Setting.ini"};
}

} // namespace lokmar
