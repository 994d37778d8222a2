/*
 * Works out the web server's folders and saves them to the settings file. The paths come from the
 * executable of the running server when there is one, otherwise from the fixed layout below the
 * program folder. Both ways set the document root first and then derive the cache folder and the
 * Model.ini path from it. The fields are cleared beforehand, so whatever stays unknown is saved as
 * empty rather than left over from an earlier run.
 */
#include "web/server/WebServerPaths.h"

#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/Ini.h"
#include "web/server/DocumentRoot.h"

namespace lokmar {
namespace {

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Appends to the document root as it stands, so that must already be set and end in a slash.
void SetDerivedPaths(AppPaths& paths) {
    paths.apache_cache_path = paths.apache_htdocs_path + "cache/";
    paths.model_ini_path = paths.apache_htdocs_path + "Models/Model.ini";
}

std::string OwnDocumentRoot(const AppPaths& paths) {
    return paths.AppPath + "/services/root/";
}

void FromRunningServer(const std::string& exe, AppPaths& paths) {
    paths.apache_bin_path = GetFolderFromPath(exe);
    const std::string& bin = paths.apache_bin_path;
    // On this return the cache and Model.ini paths stay empty, and CreateModelForWWW then writes
    // nothing.
    if (bin.find("/bin/") == std::string::npos || bin.size() < 5)
        return; // a server laid out otherwise: only its bin folder is known
    // Cuts the four characters of "bin/": "/opt/app/services/apache2/bin/" becomes
    // "/opt/app/services/apache2/".
    paths.apache_path = bin.substr(0, bin.size() - 4);
    paths.apache_conf_path = paths.apache_path + "conf/";
    paths.httpd_conf_path = paths.apache_conf_path + "httpd.conf";
    // Asks the server's own configuration, since its document root need not be the one below the
    // program folder.
    const std::string root = GetDocumentRoot(paths.httpd_conf_path);
    // Without a document root the web application's files would land in "/".
    paths.apache_htdocs_path = root.empty() ? OwnDocumentRoot(paths) : WithTrailingSlash(root);
    SetDerivedPaths(paths);
}

void OwnServer(AppPaths& paths) {
    const std::string apache = paths.AppPath + "/services/apache2/";
    paths.apache_path = apache;
    paths.apache_bin_path = apache + "bin/";
    paths.apache_conf_path = apache + "conf/";
    paths.apache_htdocs_path = OwnDocumentRoot(paths);
    paths.httpd_conf_path = apache + "conf/httpd.conf";
    SetDerivedPaths(paths);
}

void WritePaths(const AppPaths& paths) {
    // The values are references into paths, so the table must not outlive this call.
    const struct {
        const char* section;
        const char* key;
        const std::string& value;
    } keys[] = {
        {"www_path", "apache_path", paths.apache_path},
        {"www_path", "apache_bin_path", paths.apache_bin_path},
        {"www_path", "apache_conf_path", paths.apache_conf_path},
        {"www_path", "apache_htdocs_path", paths.apache_htdocs_path},
        {"www_path", "apache_cache_path", paths.apache_cache_path},
        {"www_conf", "httpd_conf_path", paths.httpd_conf_path},
        {"www_conf", "model_ini_path", paths.model_ini_path},
    };
    for (const auto& k : keys) {
        if (WriteIniValue(k.section, k.key, k.value, paths.SettingIniPath) == 0)
            TrapError("FormCommunication", "ResolveWebServerPathsError",
                      std::string("cannot write [") + k.section + "] " + k.key);
    }
}

} // namespace

void ResolveWebServerPaths(const std::string& exe, const std::string& apacheProcessName,
                           AppPaths& paths) {
    paths.apache_path.clear();
    paths.apache_bin_path.clear();
    paths.apache_conf_path.clear();
    paths.apache_htdocs_path.clear();
    paths.apache_cache_path.clear();
    paths.httpd_conf_path.clear();
    paths.model_ini_path.clear();
    // Only a path longer than the bare name can hold a folder to start from. With "httpd", an
    // empty exe (0 characters, no server found) or "httpd" itself (5) falls back to the program
    // folder's layout.
    if (exe.size() > apacheProcessName.size())
        FromRunningServer(exe, paths);
    else
        OwnServer(paths);
    WritePaths(paths);
}

} // namespace lokmar
