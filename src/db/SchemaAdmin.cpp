/*
 * Compares the server's table catalogue with the base table definitions, then creates, checks,
 * empties or seeds the tables. Most routines pass their work as a lambda to WithAdminConnection
 * and return an empty text from it on success. They share helpers that find missing tables and
 * write the default web login. The tables must exist before the routines that count, clear or seed
 * rows can work, so creation comes first.
 */
#include "db/SchemaAdmin.h"

#include "core/ErrorTrap.h"

#include <algorithm>
#include <array>

#include "db/AdminConnection.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "db/WebLoginDefaults.h"

namespace lokmar {

namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Walks BaseTables, so the letters come out in list order: with only tbevent and tbmaster missing
// the result is "FJ", and with nothing missing it is empty.
std::string missingLetters(PgConnection& connection) {
    const auto catalogue = ReadTableCatalogue(connection);
    std::string letters;
    for (const auto& table : BaseTables()) {
        if (!contains(catalogue, table.name)) {
            letters += table.letter;
        }
    }
    return letters;
}

long countRows(PgConnection& connection, std::string_view table) {
    const PgResult result =
        connection.exec("SELECT count(*) from " + connection.quoteIdentifier(table));
    // count(*) without grouping yields exactly one row, even for an empty table, so cell (0, 0) is
    // there to read.
    return std::stol(result.value(0, 0));
}

// Any existing row stops the write, so logins already stored are never overwritten or added to.
void writeDefaultWebLoginWhenEmpty(PgConnection& connection) {
    if (countRows(connection, "tblogin") > 0) {
        return;
    }
    const auto& defaults = webLoginDefaults();
    if (defaults.DefaultWebLoginName.empty() || defaults.DefaultWebLoginDigest.empty()) {
        // The program holds no login of its own: without the settings there is none to write.
        TrapError("mDatabaseServer", "InitialDBDefaultLoginError",
                  "Setting.ini [Application] has no DefaultWebLoginName or DefaultWebLoginDigest; "
                  "no web login written");
        return;
    }
    // The login name also serves as login_id, the table's primary key. The values are bound as
    // parameters, so quotes in the settings cannot alter the statement.
    connection.exec({"INSERT INTO tblogin (login_id, login_name, login_pass) VALUES ($1, $2, $3)",
                     {defaults.DefaultWebLoginName, defaults.DefaultWebLoginName,
                      defaults.DefaultWebLoginDigest}});
}

// Names all twelve base tables; one missing here would keep its rows in myDBInitial.
// CreateTableBatch declares no foreign keys, so its tables do not force a particular order.
constexpr std::array kClearOrder{
    "tblogin",
    "tbhandle",
    "tbuser",
    "linkcardtohandle",
    "tbhandle_connected",
    "request_response",
    "tbcomlog",
    "tbevent",
    "transaction_history",
    "tbmaster",
    "linkmastertohandle",
    "tbconnection_status",
};

} // namespace

// Opens its connection directly and not through WithAdminConnection, so a DbError leaves this
// function as an exception and the returned text holds only letters.
std::string MissingTableLetters(const DbLogin& login) {
    PgConnection connection(AdminConnectionTemplate(login), kAdministrationWaitLimits);
    return missingLetters(connection);
}

std::string myDBCreate(const DbLogin& login, const std::string&) {
    return WithAdminConnection(login, ",myDBCreate", [&](PgConnection& connection) {
        const std::string letters = missingLetters(connection);
        for (const auto& table : BaseTables()) {
            if (letters.find(table.letter) != std::string::npos) {
                // Each table is its own transaction. If the fourth fails, the first three stay,
                // and a later call creates only what is still missing.
                connection.execBatch(
                    CreateTableBatch(connection, table, table.name, login.userName, true));
            }
        }
        return std::string();
    });
}

std::string myDBTest(const DbLogin& login, const std::string&) {
    return WithAdminConnection(login, ", myDBTest", [&](PgConnection& connection) {
        const auto catalogue = ReadTableCatalogue(connection);
        // A database without ordinary tables passes as not yet set up. One holding only unrelated
        // tables does not: it reports linkcardtohandle, the first name in the check order.
        if (catalogue.empty()) {
            return std::string();
        }
        for (std::string_view name : TableCheckOrder()) {
            if (!contains(catalogue, name)) {
                return "Error : Table [" + std::string(name) + "] not found";
            }
        }
        return std::string();
    });
}

std::string myDBInitial(const DbLogin& login, short clearAll) {
    return WithAdminConnection(login, ",myDBInitial", [&](PgConnection& connection) {
        if (clearAll == 1) {
            SqlBatch batch;
            for (std::string_view table : kClearOrder) {
                // Only counts and collects here. A failing count, for instance on a missing table,
                // therefore ends the routine before any row is deleted.
                if (countRows(connection, table) >= 1) {
                    batch.push_back({"DELETE from " + connection.quoteIdentifier(table), {}});
                }
            }
            connection.execBatch(batch);
        }
        // Must follow the clearing: tblogin is empty by then, so the default login is written
        // again if the settings supply one. With clearAll other than 1, existing logins stay as
        // they are.
        writeDefaultWebLoginWhenEmpty(connection);
        return std::string();
    });
}

std::string myDBDataCheck(const DbLogin& login, const std::string&) {
    return WithAdminConnection(login, ", myDBDataCheck", [&](PgConnection& connection) {
        writeDefaultWebLoginWhenEmpty(connection);
        return std::string();
    });
}

} // namespace lokmar
