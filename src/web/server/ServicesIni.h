#pragma once

// services.ini: the values the templates are filled with, written at every manager start.

#include <string>

namespace lokmar {

struct AppSettings;

// The seven keys, in this order: [apache] path, port, rootdir; [php] path, mysqlport;
// [servicerun] path_httpd, service_name. Folders are below programFolder ("/" separators).
// False when a key could not be written (logged).
bool WriteServicesIni(const std::string& servicesIniPath, const std::string& programFolder,
                      const AppSettings& settings);

} // namespace lokmar
