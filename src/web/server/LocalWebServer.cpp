#include "web/server/LocalWebServer.h"

#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/PrivateFiles.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "web/server/ConfigQuoting.h"
#include "web/server/ModelIni.h"
#include "web/server/ServiceDecision.h"
#include "web/server/ServiceLookup.h"
#include "web/server/ServicesIni.h"
#include "web/server/WebServerPaths.h"
#include "web/server/WebTemplates.h"
#include "web/server/WebWorkerAccount.h"

#include <deque>
#include <filesystem>
#include <fstream>

namespace lokmar {
namespace {

constexpr std::string_view kModule = "FormCommunication";
constexpr int kStopStartGapMs = 500;
constexpr std::string_view kProcedure = "StartLocalServices";
// The server has 30 s to answer on its port: a loaded machine starts Apache slowly.
constexpr int kPortPollMs = 500;
constexpr int kPortPollAttempts = 60;
constexpr int kOtherLooks = 10;
constexpr std::size_t kLogTailLines = 4;

// Generates the three files; true when the server's configuration (httpd.conf or php.ini)
// changed, so that a running server must be restarted to apply it.
bool WriteServerFiles(const std::string& services, const std::string& servicesIni) {
    const std::string templates = services + "/setting/";
    const bool httpdChanged =
        Update_apache_httpdconf(templates + "httpd.conf", services + "/apache2/conf/httpd.conf",
                                servicesIni) == TemplateOutcome::Written;
    const bool phpChanged = Update_phpINI(templates + "php.ini", services + "/php/php.ini",
                                          servicesIni) == TemplateOutcome::Written;
    Update_servicerun(templates + "servicesrun.sh", services + "/servicesrun.sh", servicesIni);
    return httpdChanged || phpChanged;
}

std::string ManagerAddress(const AppSettings& settings) {
    std::string address = settings.optURLtoManager;
    const std::string token = "[http_port]";
    for (std::size_t at = address.find(token); at != std::string::npos;
         at = address.find(token, at + settings.listen_port.size()))
        address.replace(at, token.size(), settings.listen_port);
    return address;
}

template <class Step> void Step_(std::string_view procedure, Step&& step) {
    RunTrapped(kModule, procedure, std::forward<Step>(step));
}

void Report(const LocalServicesHooks& hooks, std::string_view tag, const std::string& text) {
    TrapError(kModule, tag, text);
    if (hooks.report)
        hooks.report(text);
}

// The last lines of the script's log: Apache's own words on why it did not start.
std::string ServiceLogTail(const std::string& programFolder) {
    const std::string log = programFolder + "/services/apache2/logs/servicesrun.log";
    std::ifstream in(log);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        if (lines.size() > kLogTailLines)
            lines.pop_front();
    }
    if (lines.empty())
        return {};
    std::string tail = "\n" + log + " ends with:";
    for (const std::string& line : lines)
        tail += "\n" + line;
    return tail;
}

// Asks who answers on the port until it is our server (then the browser opens), another
// program (reported at once), or the time is up (reported with the script's log).
void WatchPort(const LocalServicesHooks& hooks, std::string address, int port, std::string folder,
               int attemptsLeft, int otherLooks = 0) {
    switch (hooks.portOwner(port)) {
    case PortOwner::Ours:
        hooks.openBrowser(address);
        return;
    case PortOwner::Other:
        // Our server may still be taking over the port (a restart), and its refusal reaches
        // the script's log only once it has tried: another program must hold the port a while.
        if (++otherLooks < kOtherLooks && attemptsLeft > 0)
            break;
        Report(hooks, "StartLocalServicesError",
               "Port " + std::to_string(port) +
                   " is used by another program: the local web server cannot start there and "
                   "the web application is not opened. Free the port, or choose another in "
                   "Setting.ini [apache] listen_port." +
                   ServiceLogTail(folder));
        return;
    case PortOwner::Nobody:
        otherLooks = 0;
        break;
    }
    if (attemptsLeft <= 0) {
        Report(hooks, "StartLocalServicesError",
               "The local web server did not start on port " + std::to_string(port) +
                   ": the web application is not opened." + ServiceLogTail(folder));
        return;
    }
    hooks.runAfter(kPortPollMs, [hooks, address = std::move(address), port,
                                 folder = std::move(folder), attemptsLeft, otherLooks] {
        WatchPort(hooks, address, port, folder, attemptsLeft - 1, otherLooks);
    });
}

void OpenBrowserWhenOurs(const LocalServicesHooks& hooks, const std::string& address) {
    int port = 0;
    try {
        port = std::stoi(appSettings().listen_port);
    } catch (const std::exception&) {
        port = 0;
    }
    if (!hooks.portOwner || port <= 0) {
        hooks.openBrowser(address);
        return;
    }
    WatchPort(hooks, address, port, appPaths().AppPath, kPortPollAttempts);
}

} // namespace

std::string ServiceScriptPath(const std::string& programFolder) {
    return programFolder + "/services/servicesrun.sh";
}

bool RunServiceScript(const ProcessStarter& start, const std::string& programFolder,
                      const std::string& command, std::string_view procedure) {
    const std::string tag = std::string(procedure) + "Error";
    const std::string script = ServiceScriptPath(programFolder);
    std::error_code error;
    if (!std::filesystem::is_regular_file(script, error)) {
        TrapError(kModule, tag, script + " is missing");
        return false;
    }
    if (start("/bin/sh", {script, command}))
        return true;
    TrapError(kModule, tag, "cannot run " + script + " " + command);
    return false;
}

// Whether the program folder can be written into the server's files; when not, the user is
// told why and it is logged.
bool ProgramFolderFitsConfiguration(const std::string& folder, const LocalServicesHooks& hooks) {
    const std::optional<std::string> unfit = UnfitForServerConfiguration(folder);
    if (!unfit)
        return true;
    const std::string message = "The local web server is not started: the program folder \"" +
                                folder + "\" holds " + *unfit +
                                ". Move the program to a folder without it.";
    Report(hooks, std::string(kProcedure) + "Error", message);
    return false;
}

void StartLocalWebServer(ServiceLookup& lookup, const LocalServicesHooks& hooks) {
    const AppSettings& settings = appSettings();
    AppPaths& paths = appPaths();
    if (!ProgramFolderFitsConfiguration(paths.AppPath, hooks))
        return;
    const std::string services = paths.AppPath + "/services";
    const std::string& name = settings.apache_process_name;
    bool configurationChanged = false;

    Step_("StartLocalServices",
          [&] { WriteServicesIni(settings.services_ini_path, paths.AppPath, settings); });
    Step_("StartLocalServices", [&] { ReadFromDBConnect("PostgreSQL"); });
    Step_("StartLocalServices",
          [&] { configurationChanged = WriteServerFiles(services, settings.services_ini_path); });
    Step_("ResolveWebServerPaths", [&] {
        // Only this installation's server: another program folder's server of the same name
        // is not ours to restart or to write into.
        lookup.setScopeFolder(paths.AppPath + "/");
        ResolveWebServerPaths(lookup.GetServiceInfo(name), name, paths);
    });
    Step_("StartLocalServices", [&] {
        // Other accounts reach a file handed to the web application by its name only.
        if (!paths.apache_cache_path.empty() &&
            !MakeReachByNameFolder(paths.apache_cache_path, WebWorkerAccount(paths.AppPath)))
            TrapError(kModule, "StartLocalServicesError",
                      "cannot make the cache folder " + paths.apache_cache_path +
                          " the web server's workers' to reach by name");
    });
    Step_("CreateModelForWWW", [&] {
        CreateModelForWWW(paths.model_ini_path, dbConnectSettings(),
                          WebWorkerAccount(paths.AppPath));
    });
    Step_("StartLocalServices", [&] {
        switch (DecideServiceAction(lookup.GetServicePath(name), lookup.IsServiceStarted(name),
                                    lookup.GetServiceStatus(name), configurationChanged)) {
        case ServiceAction::None:
            break;
        case ServiceAction::Start:
            RunServiceScript(hooks.startProcess, paths.AppPath, "START", kProcedure);
            break;
        case ServiceAction::StopThenStart:
            // The script runs one call at a time, so START waits for STOP to finish. The start
            // does not wait here: a wait that runs pending events inside the main window's load
            // would run the deferred end of the start-up form that is still creating it.
            RunServiceScript(hooks.startProcess, paths.AppPath, "STOP", kProcedure);
            hooks.runAfter(kStopStartGapMs, [start = hooks.startProcess, folder = paths.AppPath] {
                RunServiceScript(start, folder, "START", kProcedure);
            });
            break;
        }
    });
    Step_("StartLocalServices", [&] { OpenBrowserWhenOurs(hooks, ManagerAddress(settings)); });
}

} // namespace lokmar
