#pragma once

#include <string>

namespace lokmar {

// Installation settings of the database layer (section Application of Setting.ini). The
// shipped Setting.ini is their one source: the program holds no password or digest of its own,
// so a missing or empty key leaves its value empty.

// The web login that a new database starts with: login name and the digest under which the web
// application stores its password.
struct WebLoginDefaults {
    std::string DefaultWebLoginName;
    std::string DefaultWebLoginDigest;
};

WebLoginDefaults& webLoginDefaults();

// Reads keys DefaultWebLoginName and DefaultWebLoginDigest.
void LoadWebLoginDefaults(const std::string& settingIniPath);

// The passwords the database wizard's boxes start with: the maintenance login's and the new
// login role's.
struct WizardDefaults {
    std::string DefaultMaintenancePassword;
    std::string DefaultLoginRolePassword;
};

WizardDefaults& wizardDefaults();

// Reads keys DefaultMaintenancePassword and DefaultLoginRolePassword.
void LoadWizardDefaults(const std::string& settingIniPath);

} // namespace lokmar
