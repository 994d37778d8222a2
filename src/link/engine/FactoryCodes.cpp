/*
 * Overlays each password found in the ini file on the struct's built-in default, key by key.
 */
#include "link/engine/FactoryCodes.h"

#include "core/Ini.h"

namespace lokmar {

namespace {

std::string SettingOr(const std::string& path, const char* key, const std::string& fallback) {
    const std::string value = ReadIniText(FactoryCodes::Section, key, path);
    return value.empty() ? fallback : value;
}

} // namespace

FactoryCodes LoadFactoryCodes(const std::string& settingIniPath) {
    FactoryCodes codes;
    // The member still holds its default here, so it serves as its own fallback.
    codes.password12 = SettingOr(settingIniPath, FactoryCodes::Key12Digits, codes.password12);
    codes.password8 = SettingOr(settingIniPath, FactoryCodes::Key8Digits, codes.password8);
    return codes;
}

} // namespace lokmar
