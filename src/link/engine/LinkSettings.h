#pragma once

#include <array>
#include <string>

namespace lokmar {

// The settings the link engine reads, loaded once at start-up. Names follow their keys.
struct LinkSettings {
    int optLiteModeNoDB = 0; // 1 = utility identity
    std::string optCmdResponseTime1 = "400";
    std::string optCmdResponseTime2 = "500";
    std::string optConnectionHeartBeatInterval = "1000";
    std::string optConnectionDiscoverInterval = "4000";
    int optShowInSysTray = 0;
    int optSystrayHideAllPop = 0;
    int optSysIconTipsTimeOut = 3000;
    int optEnableLog_RS485IO = 0;
    int optEnableLog_Process = 0;
    int MaxCardAddress = 49;
    // Code the model 9-11 panel shows for an unset configuration password (a setting; see
    // FactoryCodes).
    std::string FactoryDefaultCode = "731590";
    std::string msgLinkLost;     // AppMsg 8
    std::string msgLoadProgress; // AppMsg 9
    std::string msgConnected;    // AppMsg 10

    // The program's settings and messages as loaded at start-up.
    static LinkSettings FromProgramSettings();

    bool utilityIdentity() const { return optLiteModeNoDB == 1; }
    bool balloonsShown() const { return optShowInSysTray == 1 && optSystrayHideAllPop != 1; }
};

} // namespace lokmar
