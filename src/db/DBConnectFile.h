#pragma once

#include <functional>
#include <string>

#include "core/AppSettings.h"

namespace lokmar {

inline constexpr const char* kDefaultConnectionTemplate =
    "Driver={PostgreSQL UNICODE};Server=[Host];Port=[Port];Database=[DatabaseName];"
    "Uid=[UserName];Pwd=[UserPassword];";

// The overloads without paths work on appPaths(): DBConnectIniPath (the Data folder, which also
// holds the key file) and AppPath (what "[AppPath]" stands for).

// Loads section DB into dbConnectSettings() (the argument has no effect) and returns the letters
// A-G of the keys found empty, "" when none is, or the error text of the database module.
// UserPassword and ConnectionString are read in clear from their protected form.
std::string ReadFromDBConnect(const std::string& mode, const AppPaths& paths);
std::string ReadFromDBConnect(const std::string& mode);

// Writes section DB (mode 0600 file; password and connection string protected) from the
// template of the section named by mode; "" on success, else the error text. driver has no
// effect. afterEachWrite runs after every key written (the window program passes one that
// processes pending events, so the window stays alive while the file is written).
std::string SaveDBConnectToIni(const std::string& host, const std::string& databaseName,
                               const std::string& userName, const std::string& password,
                               const std::string& port, const std::string& driver,
                               const std::string& mode, const AppPaths& paths,
                               const std::function<void()>& afterEachWrite = {});
std::string SaveDBConnectToIni(const std::string& host, const std::string& databaseName,
                               const std::string& userName, const std::string& password,
                               const std::string& port, const std::string& driver,
                               const std::string& mode,
                               const std::function<void()>& afterEachWrite = {});

// The connection template with each placeholder ("[Host]", "[Port]", "[DatabaseName]",
// "[UserName]", "[UserPassword]", "[DatabasePath]") replaced by its value in one pass; values
// are quoted by the ODBC rules, so a ";" in a password cannot add an attribute.
struct ConnectionValues {
    std::string host, port, databaseName, userName, password, databasePath;
};
std::string FillConnectionTemplate(const std::string& connectionTemplate,
                                   const ConnectionValues& values);

// The connection string of the given values on the template of the section named by mode (the
// default template when that has none), with the section's data path ("[AppPath]" or empty: the
// program folder) as values.databasePath.
struct FilledConnection {
    std::string connectionString;
    ConnectionValues values;
};
FilledConnection BuildConnectionString(const std::string& mode, ConnectionValues values,
                                       const AppPaths& paths);

// One key of section DB as stored; UserPassword and ConnectionString in clear.
std::string ReadStoredDBValue(const char* key, const AppPaths& paths);

} // namespace lokmar
