#pragma once

#include <string>

namespace lokmar {

// The web login that a new database starts with: login name and the digest under which the web
// application stores its password. Installation settings, not constants; the values below hold
// until the settings are loaded.
struct WebLoginDefaults {
    std::string DefaultWebLoginName = "00000000";
    std::string DefaultWebLoginDigest = "7C0A95E3B2D14F68A0C3E7B95D2F1A84";
};

WebLoginDefaults& webLoginDefaults();

// Reads keys DefaultWebLoginName and DefaultWebLoginDigest of section Application of Setting.ini;
// a missing or empty key keeps its default.
void LoadWebLoginDefaults(const std::string& settingIniPath);

} // namespace lokmar
