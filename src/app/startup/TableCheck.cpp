/*
 * Checks a database for the tables of BaseTables(), starting from a stored or a given connection
 * string. CheckRequiredTablesForSection reads and reveals the stored string, then hands it to
 * CheckRequiredTablesOn, which connects and compares the catalogue. Exceptions from either stage
 * end as false with a reason, and whyNot is left as it was when the check succeeds.
 */
#include "app/startup/TableCheck.h"

#include "core/Ini.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "db/SecretProtection.h"

#include <algorithm>
#include <exception>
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

// Lists the absent names in the order of BaseTables(), compared by exact case. The separator is
// added only once something is in the list, so two absent tables read "first, second"; an empty
// result means none is absent.
std::string MissingTables(const std::vector<std::string>& catalogue) {
    std::string missing;
    for (const TableDef& table : BaseTables()) {
        if (std::find(catalogue.begin(), catalogue.end(), table.name) == catalogue.end())
            missing += (missing.empty() ? "" : ", ") + std::string(table.name);
    }
    return missing;
}

void Tell(std::string* whyNot, std::string text) {
    if (whyNot)
        *whyNot = std::move(text);
}

// Call this only from inside a catch block: the bare throw raises the exception being handled
// again to learn its type, and with none in progress it would end the program.
std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

bool CheckRequiredTablesOn(const std::string& connectionString,
                           std::vector<std::string>* tablesFound, std::string* whyNot) {
    try {
        PgConnection connection(connectionString);
        const auto catalogue = ReadTableCatalogue(connection);
        // The names are handed out before the comparison, so the caller has them even when tables
        // are missing. If connecting or reading the catalogue throws, tablesFound stays unchanged.
        if (tablesFound)
            *tablesFound = catalogue;
        const std::string missing = MissingTables(catalogue);
        if (missing.empty())
            return true;
        Tell(whyNot, "the database has no table " + missing + ".");
        return false;
    } catch (...) {
        Tell(whyNot, "the database cannot be reached: " + CurrentExceptionText());
        return false;
    }
}

bool CheckRequiredTablesForSection(const std::string& section, const std::string& dbConnectIniPath,
                                   std::string* whyNot) {
    // Declared outside the try so that a failure to read or reveal the string is reported as a
    // settings problem, apart from a failure to reach the database.
    std::string connectionString;
    try {
        connectionString = StoredConnectionString(section, dbConnectIniPath);
    } catch (...) {
        Tell(whyNot, "the connection settings in " + dbConnectIniPath +
                         " cannot be read: " + CurrentExceptionText());
        return false;
    }
    // Without a stored string the check ends here, and no connection is tried.
    if (connectionString.empty()) {
        Tell(whyNot, "no connection is stored in " + dbConnectIniPath + " yet.");
        return false;
    }
    return CheckRequiredTablesOn(connectionString, nullptr, whyNot);
}

std::string TableCheckReasonLine(const std::string& whyNot) {
    return "Reason: " + whyNot;
}

} // namespace lokmar
