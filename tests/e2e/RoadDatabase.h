#pragma once

// The database side of a manager's program folder for end-to-end runs.
#include "RoadFolder.h"
#include "db/DBConnectSettings.h"

namespace lokmar::road {

// DBConnect.ini in clear text, which the program reads as it stands.
inline void WriteDbConnect(const RoadFolder& folder, const DbLogin& login,
                           const std::string& connectionString) {
    fs::create_directories(fs::path(folder.file("Data")));
    const std::string ini = folder.file("Data/DBConnect.ini");
    WriteIniValue("DB", "Host", login.host, ini);
    WriteIniValue("DB", "Port", login.port, ini);
    WriteIniValue("DB", "DatabaseName", login.databaseName, ini);
    WriteIniValue("DB", "UserName", login.userName, ini);
    WriteIniValue("DB", "UserPassword", login.password, ini);
    WriteIniValue("DB", "DatabasePath", "[AppPath]/Data", ini);
    WriteIniValue("DB", "ConnectionString", connectionString, ini);
}

} // namespace lokmar::road
