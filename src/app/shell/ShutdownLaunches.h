#pragma once

#include <string>

namespace lokmar {

// The programs the shutdown roads start from the program folder, each detached and without a
// shell. A program that cannot be started is logged; false then.

// The starter Restart/Lokmar_Starter, without arguments.
bool StartStarterProgram(const std::string& programFolder);

// The web server's stop: /bin/sh services/servicesrun.sh STOP. A missing script is logged and
// nothing is run.
bool StopLocalWebServer(const std::string& programFolder);

// The firmware-upgrade tool R5_FWUpgradeTools, without arguments.
bool StartFirmwareUpgradeTool(const std::string& programFolder);

} // namespace lokmar
