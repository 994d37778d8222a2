/*
 * Builds the link engine's settings by copying fields of the application settings, then adding one
 * code derived from the ini file and three message texts. The result holds its own values, so
 * later changes to the application settings do not reach it.
 */
#include "link/engine/LinkSettings.h"

#include "core/AppSettings.h"
#include "link/engine/FactoryCodes.h"

namespace lokmar {

LinkSettings LinkSettings::FromProgramSettings() {
    const AppSettings& app = appSettings();
    LinkSettings link;
    link.optLiteModeNoDB = app.optLiteModeNoDB;
    link.optCmdResponseTime1 = app.optCmdResponseTime1;
    link.optCmdResponseTime2 = app.optCmdResponseTime2;
    link.optConnectionHeartBeatInterval = app.optConnectionHeartBeatInterval;
    link.optConnectionDiscoverInterval = app.optConnectionDiscoverInterval;
    link.optShowInSysTray = app.optShowInSysTray;
    link.optSystrayHideAllPop = app.optSystrayHideAllPop;
    link.optSysIconTipsTimeOut = app.optSysIconTipsTimeOut;
    link.optEnableLog_RS485IO = app.optEnableLog_RS485IO;
    link.optEnableLog_Process = app.optEnableLog_Process;
    link.MaxCardAddress = app.MaxCardAddress;
    // Takes the first six characters of the twelve-digit password; a shorter configured value
    // passes through whole.
    link.FactoryDefaultCode = LoadFactoryCodes(appPaths().SettingIniPath).sixDigitCode();
    link.msgLinkLost = AppMsg(8);
    link.msgLoadProgress = AppMsg(9);
    link.msgConnected = AppMsg(10);
    return link;
}

} // namespace lokmar
