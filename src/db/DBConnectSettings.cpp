/*
 * Holds the program-wide connection settings and turns a login into an administration connection
 * string, falling back on the stored string when the login names no driver.
 */
#include "db/DBConnectSettings.h"

#include "db/OdbcConnectionString.h"

namespace lokmar {

namespace {

// "{PostgreSQL UNICODE}" is written as it stands; any other text is quoted like a value.
std::string driverValue(const std::string& driver) {
    // A text such as "{X};Pwd=y" parses into two attributes, so it is quoted as one value instead
    // of adding the second.
    const auto parsed = ParseOdbcConnectionString("Driver=" + driver);
    if (parsed && parsed->size() == 1 && driver.front() == '{') {
        return driver;
    }
    return QuoteOdbcValue(driver);
}

} // namespace

DBConnectSettings& dbConnectSettings() {
    static DBConnectSettings settings;
    return settings;
}

std::string AdminConnectionTemplate(const DbLogin& login) {
    if (login.driver.empty()) {
        return dbConnectSettings().ConnectionString;
    }
    return "Driver=" + driverValue(login.driver) + ";Server=" + QuoteOdbcValue(login.host) +
           ";Port=" + QuoteOdbcValue(login.port) +
           ";Database=" + QuoteOdbcValue(login.databaseName) +
           ";Uid=" + QuoteOdbcValue(login.userName) + ";Pwd=" + QuoteOdbcValue(login.password) +
           ";";
}

} // namespace lokmar
