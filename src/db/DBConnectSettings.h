#pragma once

#include <string>

namespace lokmar {

// The connection settings of the database, filled by ReadFromDBConnect and read by every
// database operation. Holds the password in clear, in memory only.
struct DBConnectSettings {
    std::string ConnectionString;
    std::string DatabaseName;
    std::string DatabasePath;
    std::string Mode;
    std::string Host;
    std::string Port;
    std::string UserName;
    std::string UserPassword;
    std::string Driver;
};

// The one record of the running program.
DBConnectSettings& dbConnectSettings();

inline constexpr const char* kPostgreSqlDriver = "{PostgreSQL UNICODE}";

// The six connection values that the administration routines take.
struct DbLogin {
    std::string host;
    std::string databaseName;
    std::string userName;
    std::string password;
    std::string port;
    std::string driver;
};

// The administration connection rule: with a driver text, a connection string made of the six
// values (each value quoted by the ODBC rules, so no value can add an attribute); without one,
// ConnectionString of dbConnectSettings().
std::string AdminConnectionTemplate(const DbLogin& login);

} // namespace lokmar
