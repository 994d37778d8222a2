#include "db/WebLoginDefaults.h"

#include "core/Ini.h"

namespace lokmar {

WebLoginDefaults& webLoginDefaults() {
    static WebLoginDefaults defaults;
    return defaults;
}

void LoadWebLoginDefaults(const std::string& settingIniPath) {
    WebLoginDefaults loaded;
    for (auto [key, member] : {std::pair{"DefaultWebLoginName", &loaded.DefaultWebLoginName},
                               std::pair{"DefaultWebLoginDigest", &loaded.DefaultWebLoginDigest}}) {
        const std::string value = ReadIniText("Application", key, settingIniPath);
        if (!value.empty()) {
            *member = value;
        }
    }
    webLoginDefaults() = loaded;
}

} // namespace lokmar
