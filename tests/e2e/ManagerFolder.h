#pragma once

// A program folder of the manager identity: the road folder with a DBConnect.ini that names a
// database of the private PostgreSQL.
#include "RoadFolder.h"
#include "TestServer.h"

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

inline void writeDbConnect(const RoadFolder& folder, const test::TestDatabase& db) {
    WriteDbConnect(folder, db.login(), db.connectionString());
}

} // namespace lokmar::road
