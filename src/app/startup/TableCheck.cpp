#include "app/startup/TableCheck.h"

#include "core/Ini.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "db/SecretProtection.h"

#include <algorithm>
#include <filesystem>

namespace lokmar {

namespace {

// The stored connection string is in its protected form, longer than the 999 characters of
// the clear one; the key file lies beside DBConnect.ini.
constexpr int kProtectedReadSize = 4096;

std::string StoredConnectionString(const std::string& section,
                                   const std::string& dbConnectIniPath) {
    const std::string keyFolder = std::filesystem::path(dbConnectIniPath).parent_path().string();
    return RevealSecret(
        ReadIniText(section, "ConnectionString", dbConnectIniPath, kProtectedReadSize), keyFolder);
}

} // namespace

bool CheckRequiredTablesOn(const std::string& connectionString,
                           std::vector<std::string>* tablesFound) {
    try {
        PgConnection connection(connectionString);
        const auto catalogue = ReadTableCatalogue(connection);
        if (tablesFound)
            *tablesFound = catalogue;
        return std::all_of(BaseTables().begin(), BaseTables().end(), [&](const TableDef& table) {
            return std::find(catalogue.begin(), catalogue.end(), table.name) != catalogue.end();
        });
    } catch (...) {
        return false;
    }
}

bool CheckRequiredTablesForSection(const std::string& section,
                                   const std::string& dbConnectIniPath) {
    try {
        return CheckRequiredTablesOn(StoredConnectionString(section, dbConnectIniPath));
    } catch (...) {
        return false;
    }
}

} // namespace lokmar
