#include "web/server/LocalWebServer.h"

#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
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

#include <filesystem>

namespace lokmar {
namespace {

constexpr std::string_view kModule = "FormCommunication";
constexpr int kStopStartGapMs = 500;
constexpr std::string_view kProcedure = "StartLocalServices";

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
    TrapError(kModule, std::string(kProcedure) + "Error", message);
    if (hooks.showMessage)
        hooks.showMessage(message);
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
    Step_("StartLocalServices", [&] { hooks.openBrowser(ManagerAddress(settings)); });
}

} // namespace lokmar
