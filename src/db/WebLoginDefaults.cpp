/*
 * Fills two process-wide settings records from an INI file. Each loader reads into a fresh local
 * record and then assigns it over the shared one, which its accessor hands out by reference, so
 * the values are empty until the loader has run.
 */
#include "db/WebLoginDefaults.h"

#include "core/Ini.h"

#include <initializer_list>
#include <utility>

namespace lokmar {

namespace {

using KeyMember = std::pair<const char*, std::string*>;

void ReadKeys(const std::string& settingIniPath, std::initializer_list<KeyMember> keys) {
    for (const auto& [key, member] : keys) {
        *member = ReadIniText("Application", key, settingIniPath);
    }
}

} // namespace

WebLoginDefaults& webLoginDefaults() {
    static WebLoginDefaults defaults;
    return defaults;
}

void LoadWebLoginDefaults(const std::string& settingIniPath) {
    WebLoginDefaults loaded;
    ReadKeys(settingIniPath, {{"DefaultWebLoginName", &loaded.DefaultWebLoginName},
                              {"DefaultWebLoginDigest", &loaded.DefaultWebLoginDigest}});
    // Assigned only after both reads, so an exception from a read leaves the previous values in
    // place.
    webLoginDefaults() = loaded;
}

WizardDefaults& wizardDefaults() {
    static WizardDefaults defaults;
    return defaults;
}

void LoadWizardDefaults(const std::string& settingIniPath) {
    WizardDefaults loaded;
    ReadKeys(settingIniPath, {{"DefaultMaintenancePassword", &loaded.DefaultMaintenancePassword},
                              {"DefaultLoginRolePassword", &loaded.DefaultLoginRolePassword}});
    wizardDefaults() = loaded;
}

} // namespace lokmar
