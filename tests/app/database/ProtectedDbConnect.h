#pragma once

#include "TempProgramFolder.h"
#include "TestServer.h"
#include "core/AppSettings.h"
#include "core/Ini.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/SecretProtection.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lokmar::test {

// DBConnect.ini of a program folder as the program itself writes it for the test database:
// password and connection string in their protected form.
inline void WriteProtectedDbConnect(const TempProgramFolder& folder, const TestDatabase& db) {
    std::filesystem::create_directories(folder.path() / "Data");
    const AppPaths paths = AppPathsFor(folder.path().string());
    const DbLogin login = db.login();
    ASSERT_EQ(SaveDBConnectToIni(login.host, login.databaseName, login.userName, login.password,
                                 login.port, login.driver, "PostgreSQL", paths),
              "");
    const std::string stored = ReadIniText("DB", "ConnectionString", paths.DBConnectIniPath, 4096);
    ASSERT_EQ(stored.rfind(std::string(kProtectedPrefix), 0), 0u) << "not protected";
}

} // namespace lokmar::test
