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

} // namespace lokmar
