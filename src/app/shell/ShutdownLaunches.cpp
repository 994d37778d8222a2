/*
 * Starts the helper programs found under the program folder; a true from StartDetached says only
 * that the program started, not how it ended.
 */
#include "app/shell/ShutdownLaunches.h"

#include "app/shell/ProcessLaunch.h"
#include "web/server/LocalWebServer.h"

namespace lokmar {

bool StartStarterProgram(const std::string& programFolder) {
    return StartDetached(programFolder + "/Restart/Lokmar_Starter", {});
}

bool StopLocalWebServer(const std::string& programFolder) {
    // StartDetached is handed over as the launcher, so a start made through it is not waited for.
    return RunServiceScript(StartDetached, programFolder, "STOP", "ShutDwonApplication");
}

bool StartFirmwareUpgradeTool(const std::string& programFolder) {
    return StartDetached(programFolder + "/R5_FWUpgradeTools", {});
}

} // namespace lokmar
