/*
 * Reads the database login from the DB section of an INI file into the shared settings, and writes
 * it back. The password and the connection string pass through the secret protection in both
 * directions; the other values are stored as clear text. Saving first fills the connection
 * template of the mode, then restricts the file's mode, then writes key by key. The helpers report
 * a failure by exception, and the functions that read or save the whole login turn it into an
 * error text.
 */
#include "db/DBConnectFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/Ini.h"
#include "db/DBConnectSettings.h"
#include "db/DbErrorText.h"
#include "db/OdbcConnectionString.h"
#include "db/SecretProtection.h"
#include "platform/UniqueFd.h"

namespace lokmar {

namespace {

constexpr const char* kSection = "DB";
constexpr long kFileAccessError = 75;
// Protected values are longer than the clear ones they carry (999 characters at most).
constexpr int kProtectedReadSize = 4096;
constexpr std::size_t kMaxValueLength = 999;

std::string keyFolder(const AppPaths& paths) {
    // Shared by reading and writing, so that a secret is revealed with the same key folder it was
    // protected with.
    return std::filesystem::path(paths.DBConnectIniPath).parent_path().string();
}

std::string readSecret(const char* key, const AppPaths& paths) {
    std::string clear = RevealSecret(
        ReadIniText(kSection, key, paths.DBConnectIniPath, kProtectedReadSize), keyFolder(paths));
    // The limit applies to the revealed text, not to the longer protected form; anything beyond
    // 999 characters is cut off without an error.
    if (clear.size() > kMaxValueLength) {
        clear.resize(kMaxValueLength);
    }
    return clear;
}

// The file holds a secret: make sure it exists as 0600 before the first write (the INI writer
// keeps the mode of the file it replaces).
void restrictFileMode(const std::string& path) {
    // The mode given to open counts only when the file is created, so fchmod is needed for a file
    // that already exists. Without O_TRUNC the present contents stay.
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!file) {
        throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    }
    if (::fchmod(file.get(), 0600) != 0) {
        throw std::runtime_error("Cannot restrict " + path + ": " + std::strerror(errno));
    }
}

void writeKey(const char* key, const std::string& value, const AppPaths& paths) {
    // 0 means failure. The exception ends the save at this key, and keys written before it stay in
    // the file.
    if (WriteIniValue(kSection, key, value, paths.DBConnectIniPath) == 0) {
        throw std::runtime_error(std::string("Cannot write ") + key + " to " +
                                 paths.DBConnectIniPath);
    }
}

void writeSecret(const char* key, const std::string& clear, const AppPaths& paths) {
    const auto protectedValue = ProtectSecret(clear, keyFolder(paths));
    // Without a protected form the exception comes before the write, so the clear text never
    // reaches the file.
    if (!protectedValue) {
        throw std::runtime_error(std::string("Cannot protect ") + key +
                                 ": no key file in the Data folder");
    }
    writeKey(key, *protectedValue, paths);
}

// A value standing inside braces of the template ("Pwd={[UserPassword]}") only needs its "}"
// doubled; anywhere else it is quoted as a whole when it must be.
std::string templateValue(const std::string& value, bool insideBraces) {
    // Inside braces the value a}b becomes a}}b, because a single "}" would end the braced value
    // early. Quoting it as a whole there would add a second pair of braces.
    if (!insideBraces) {
        return QuoteOdbcValue(value);
    }
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '}') {
            out += '}';
        }
    }
    return out;
}

} // namespace

std::string FillConnectionTemplate(const std::string& connectionTemplate,
                                   const ConnectionValues& values) {
    const std::array<std::pair<std::string_view, const std::string*>, 6> placeholders{{
        {"[Host]", &values.host},
        {"[Port]", &values.port},
        {"[DatabaseName]", &values.databaseName},
        {"[UserName]", &values.userName},
        {"[UserPassword]", &values.password},
        {"[DatabasePath]", &values.databasePath},
    }};
    std::string out;
    std::size_t pos = 0;
    // One pass from left to right: inserted values go straight to the output and are not scanned
    // again, so a password that contains "[Host]" stays as it is.
    while (pos < connectionTemplate.size()) {
        bool replaced = false;
        for (const auto& [placeholder, value] : placeholders) {
            // compare shortens its range at the end of the template, so a placeholder cut off
            // there does not match and is copied as plain text.
            if (connectionTemplate.compare(pos, placeholder.size(), placeholder) != 0) {
                continue;
            }
            const std::size_t end = pos + placeholder.size();
            // Both neighbours must be braces: "{[UserPassword]}" counts as inside,
            // "{[UserPassword];" does not.
            const bool insideBraces = pos > 0 && connectionTemplate[pos - 1] == '{' &&
                                      end < connectionTemplate.size() &&
                                      connectionTemplate[end] == '}';
            out += templateValue(*value, insideBraces);
            pos = end;
            replaced = true;
            break;
        }
        if (!replaced) {
            out += connectionTemplate[pos++];
        }
    }
    return out;
}

std::string ReadFromDBConnect(const std::string&, const AppPaths& paths) {
    DBConnectSettings& settings = dbConnectSettings();
    // The keys in the order of their letters A-G.
    const std::array<std::pair<const char*, std::string*>, 7> keys{{
        {"Host", &settings.Host},
        {"Port", &settings.Port},
        {"DatabaseName", &settings.DatabaseName},
        {"UserName", &settings.UserName},
        {"UserPassword", &settings.UserPassword},
        {"DatabasePath", &settings.DatabasePath},
        {"ConnectionString", &settings.ConnectionString},
    }};
    // Declared outside the try block so that an error text can still carry the letters collected
    // before the failure.
    std::string letters;
    try {
        // Each value goes into the shared settings at once, so after a failure the earlier keys
        // hold new values and the later ones their old values. If only Port and UserPassword are
        // empty, the result is "BE"; if no value is empty, it is "".
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto& [key, member] = keys[i];
            *member = ReadStoredDBValue(key, paths);
            if (member == &settings.DatabasePath && *member == "[AppPath]") {
                *member = paths.AppPath;
            }
            if (member->empty()) {
                letters += static_cast<char>('A' + i);
            }
        }
        settings.Driver = kPostgreSqlDriver;
        return letters;
    } catch (const std::exception& error) {
        return DbErrorText(error.what(), kFileAccessError, ", " + letters + ", ReadFromDBConnect");
    }
}

FilledConnection BuildConnectionString(const std::string& mode, ConnectionValues values,
                                       const AppPaths& paths) {
    const std::string& ini = paths.DBConnectIniPath;
    // The section here is named by mode, not "DB", so each mode can have its own template and
    // database path.
    std::string connectionTemplate =
        RevealSecret(ReadIniText(mode, "ConnectionString", ini), keyFolder(paths));
    if (connectionTemplate.empty()) {
        connectionTemplate = kDefaultConnectionTemplate;
    }
    // Replaces any path the caller passed in. An empty entry and "[AppPath]" both stand for the
    // program's own folder.
    values.databasePath = ReadIniText(mode, "DatabasePath", ini);
    if (values.databasePath.empty() || values.databasePath == "[AppPath]") {
        values.databasePath = paths.AppPath;
    }
    // The elements of a braced list are evaluated from left to right, so the template is filled
    // before values is moved from.
    return {FillConnectionTemplate(connectionTemplate, values), std::move(values)};
}

std::string ReadStoredDBValue(const char* key, const AppPaths& paths) {
    const std::string_view name(key);
    // The string_view makes the comparison look at the characters; comparing the bare pointers
    // would not.
    return name == "UserPassword" || name == "ConnectionString"
               ? readSecret(key, paths)
               : ReadIniText(kSection, key, paths.DBConnectIniPath);
}

std::string ReadFromDBConnect(const std::string& mode) {
    return ReadFromDBConnect(mode, appPaths());
}

std::string SaveDBConnectToIni(const std::string& host, const std::string& databaseName,
                               const std::string& userName, const std::string& password,
                               const std::string& port, const std::string&, const std::string& mode,
                               const AppPaths& paths, const std::function<void()>& afterEachWrite) {
    try {
        const std::string& ini = paths.DBConnectIniPath;
        // Done before the file is touched, so a failure here leaves it unchanged. The empty last
        // member is the database path, which comes from the section of the mode.
        const FilledConnection filled =
            BuildConnectionString(mode, {host, port, databaseName, userName, password, {}}, paths);
        // These references point into filled, which must live until the last key is written.
        const std::string& dataPath = filled.values.databasePath;
        const std::string& connectionString = filled.connectionString;
        // In the order of the file; a secret is written in its protected form.
        const std::array<std::tuple<const char*, const std::string*, bool>, 8> keys{{
            {"Mode", &mode, false},
            {"Host", &host, false},
            {"Port", &port, false},
            {"DatabaseName", &databaseName, false},
            {"UserName", &userName, false},
            {"UserPassword", &password, true},
            {"DatabasePath", &dataPath, false},
            {"ConnectionString", &connectionString, true},
        }};
        // Must come before the loop, since the loop writes the secrets.
        restrictFileMode(ini);
        for (const auto& [key, value, secret] : keys) {
            secret ? writeSecret(key, *value, paths) : writeKey(key, *value, paths);
            // Runs after each successful write, so up to eight times in one save. A standard
            // exception thrown by it ends the save there and comes back as the error text.
            if (afterEachWrite) {
                afterEachWrite();
            }
        }
        return {};
    } catch (const std::exception& error) {
        return DbErrorText(error.what(), kFileAccessError, ", SaveDBConnectToIni");
    }
}

std::string SaveDBConnectToIni(const std::string& host, const std::string& databaseName,
                               const std::string& userName, const std::string& password,
                               const std::string& port, const std::string& driver,
                               const std::string& mode,
                               const std::function<void()>& afterEachWrite) {
    return SaveDBConnectToIni(host, databaseName, userName, password, port, driver, mode,
                              appPaths(), afterEachWrite);
}

} // namespace lokmar
