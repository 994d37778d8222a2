#pragma once

#include <string>

namespace lokmar {

// Installation settings of the database layer (section Application of Setting.ini), not
// constants; the values below hold until the settings are loaded, and a missing or empty key
// keeps its value.

// The web login that a new database starts with: login name and the digest under which the web
// application stores its password.
struct WebLoginDefaults {
    std::string DefaultWebLoginName = "00000000";
    std::string DefaultWebLoginDigest = "7C0A95E3B2D14F68A0C3E7B95D2F1A84";
};

WebLoginDefaults& webLoginDefaults();

// Reads keys DefaultWebLoginName and DefaultWebLoginDigest.
void LoadWebLoginDefaults(const std::string& settingIniPath);

// The passwords the database wizard's boxes start with: the maintenance login's and the new
// login role's.
struct WizardDefaults {
    std::string DefaultMaintenancePassword = "m4Rt8kQz";
    std::string DefaultLoginRolePassword = "quintelo";
};

WizardDefaults& wizardDefaults();

// Reads keys DefaultMaintenancePassword and DefaultLoginRolePassword.
void LoadWizardDefaults(const std::string& settingIniPath);

} // namespace lokmar
