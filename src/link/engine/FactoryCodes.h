#pragma once

#include <string>

namespace lokmar {

// The factory configuration passwords. They are settings of section Application of
// Setting.ini; these are the values used when a key is missing or empty. They are never logged.
struct FactoryCodes {
    static constexpr const char* Section = "Application";
    static constexpr const char* Key12Digits = "optFactoryCfgPassword12";
    static constexpr const char* Key8Digits = "optFactoryCfgPassword8";

    std::string password12 = "731590731590"; // models 9 to 11: administrator code + user code
    std::string password8 = "58203716";      // every other model

    // The six-digit code a model 9-11 handle holds for each of its two codes after a reset.
    std::string sixDigitCode() const { return password12.substr(0, 6); }
};

FactoryCodes LoadFactoryCodes(const std::string& settingIniPath);

} // namespace lokmar
