#pragma once

// The manager identity's share of the start of the local services: the web server's files,
// folders and the web application's database settings are written anew, the server is started
// or restarted as the lookup finds it, and the web manager opens in the browser.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "web/server/PortOwner.h"

namespace lokmar {

class ServiceLookup;

// Starts program with arguments, not awaited; false when it cannot be started.
using ProcessStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

// What the start reaches outside itself; tests put recorders in their place.
struct LocalServicesHooks {
    ProcessStarter startProcess;
    // Runs then once milliseconds have passed, while the program goes on meanwhile.
    std::function<void(int milliseconds, std::function<void()> then)> runAfter;
    std::function<bool(const std::string& address)> openBrowser;
    // Tells the user of a failure the start has already logged; may be empty in tests.
    std::function<void(const std::string& text)> report;
    // Who listens on a port of this machine; when empty the browser opens at once.
    std::function<PortOwner(int port)> portOwner;
};

// The service script of the program folder: services/servicesrun.sh.
std::string ServiceScriptPath(const std::string& programFolder);

// Runs the service script with "START" or "STOP" through /bin/sh, not awaited. False when the
// script is missing (then nothing runs) or cannot be started, logged under procedure.
bool RunServiceScript(const ProcessStarter& start, const std::string& programFolder,
                      const std::string& command, std::string_view procedure);

// In order: services.ini, the database settings reloaded, httpd.conf, php.ini and the service
// script from their templates, the web-server folders (through the lookup), Model.ini, the
// server started or restarted as needed (a restart's START follows its STOP half a second
// later), the browser once the server answering the configured port is ours (a port held by
// another program, or a server that never comes up, is reported instead). Works on appSettings(),
// appPaths() and dbConnectSettings(). Every failure is logged and the steps after it still run. A
// program folder whose name the configuration cannot carry (UnfitForServerConfiguration) stops it
// before anything is written or run, reported through the hooks.
void StartLocalWebServer(ServiceLookup& lookup, const LocalServicesHooks& hooks);

} // namespace lokmar
