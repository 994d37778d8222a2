/*
 * Derives the values the templates need from the program folder and the settings, and writes them
 * to services.ini one key at a time.
 */
#include "web/server/ServicesIni.h"

#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"

namespace lokmar {

bool WriteServicesIni(const std::string& servicesIniPath, const std::string& programFolder,
                      const AppSettings& settings) {
    const std::string services = programFolder + "/services";
    struct Key {
        const char* section;
        const char* key;
        std::string value;
    };
    // With program folder "/opt/app" and process name "httpd", path_httpd becomes
    // "/opt/app/services/apache2/bin/httpd".
    const Key keys[] = {
        {"apache", "path", services},
        {"apache", "port", settings.listen_port},
        {"apache", "rootdir", services + "/root"},
        {"php", "path", services},
        {"php", "mysqlport", "3306"},
        {"servicerun", "path_httpd", services + "/apache2/bin/" + settings.apache_process_name},
        {"servicerun", "service_name", settings.apache_service_name},
    };
    bool all = true;
    // A key that fails is logged and the remaining ones are still tried, so false can mean a
    // partly updated file.
    for (const Key& k : keys) {
        if (WriteIniValue(k.section, k.key, k.value, servicesIniPath) == 0) {
            TrapError("FormCommunication", "StartLocalServicesError",
                      std::string("cannot write [") + k.section + "] " + k.key + " to " +
                          servicesIniPath);
            all = false;
        }
    }
    return all;
}

} // namespace lokmar
