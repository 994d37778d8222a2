#include "app/shell/ShutdownLaunches.h"

#include "app/shell/ProcessLaunch.h"
#include "core/ErrorTrap.h"

#include <filesystem>

namespace lokmar {

bool StartStarterProgram(const std::string& programFolder) {
    return StartDetached(programFolder + "/Restart/Lokmar_Starter", {});
}

bool StopLocalWebServer(const std::string& programFolder) {
    const std::string script = programFolder + "/services/servicesrun.sh";
    std::error_code error;
    if (!std::filesystem::is_regular_file(script, error)) {
        TrapError("FormCommunication", "ShutDwonApplicationError", script + " is missing");
        return false;
    }
    return StartDetached("/bin/sh", {script, "STOP"});
}

bool StartFirmwareUpgradeTool(const std::string& programFolder) {
    return StartDetached(programFolder + "/R5_FWUpgradeTools", {});
}

} // namespace lokmar
