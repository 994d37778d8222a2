#pragma once

// A program folder of the manager identity: the road folder with a DBConnect.ini that names a
// database of the private PostgreSQL, the web server's templates and a stand-in browser.
#include "ProgramTables.h"
#include "RoadFolder.h"
#include "TestServer.h"
#include "db/DBConnectFile.h"
#include "db/SchemaAdmin.h"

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

// Creates the database's tables and saves DBConnect.ini the way the program's own set-up does;
// empty when done, otherwise what failed.
inline std::string CreateTablesAndSaveDbConnect(const RoadFolder& folder,
                                                const test::TestDatabase& db) {
    if (std::string failed = test::MadeProgramTables(db.login()); !failed.empty())
        return failed;
    fs::create_directories(folder.path() / "Data");
    const auto& server = test::testServer();
    return SaveDBConnectToIni(server.host, db.name(), server.superuser, server.password,
                              server.port, "", "PostgreSQL", AppPathsFor(folder.path().string()));
}

// The web server's templates as the build ships them.
inline void CopyWebServerTemplates(const RoadFolder& folder) {
    fs::copy(fs::path(LOKMAR_SOURCE_DIR) / "dist/services", folder.path() / "services",
             fs::copy_options::recursive);
}

// The browser: a stand-in xdg-open at that path that notes each address it is asked to open in
// the file of its own name with ".opened" appended.
inline void InstallBrowserStandIn(const fs::path& xdgOpen) {
    fs::create_directories(xdgOpen.parent_path());
    test::WriteFile(xdgOpen, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\n");
    fs::permissions(xdgOpen, fs::perms::owner_all);
}

} // namespace lokmar::road
