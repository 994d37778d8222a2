/*
 * Deletes rows in two ways: whole tables are emptied, or only those rows go whose counterpart in
 * another table is missing. The public functions choose the table names and the error prefix, and
 * the helpers above them build and run the SQL. Table names are joined into the statements
 * unquoted, so they must stay constants of the code. Link rows also protect marked card holders
 * from deletion, so cleaning the links first lets more holders go in the same round. Failures
 * leave either as exceptions or as returned text, depending on the function.
 */
#include "db/TableCleanUp.h"

#include <initializer_list>
#include <string_view>

#include "core/ErrorTrap.h"
#include "db/DBConnectSettings.h"
#include "db/PgConnection.h"

#include <optional>

namespace lokmar {

namespace {

// Counts each table's rows and deletes all rows of those that hold any, in one batch.
// lastStatement follows the statement being prepared, for the error text.
void emptyTables(PgConnection& connection, std::initializer_list<std::string_view> tables,
                 std::string& lastStatement) {
    SqlBatch deletes;
    for (std::string_view table : tables) {
        // Set before the statement runs, so that after a failure the caller's string names the one
        // that failed.
        lastStatement = "SELECT count(*) FROM " + std::string(table);
        // Tables without rows get no DELETE: with 3 rows in tbhandle_connected and none in
        // tbcomlog, the batch holds one statement.
        if (std::stol(connection.exec(lastStatement).value(0, 0)) >= 1) {
            deletes.push_back({"DELETE FROM " + std::string(table), {}});
        }
    }
    if (!deletes.empty()) {
        // From here a failure is reported with the text of the whole batch, not of a single
        // delete.
        lastStatement = BatchText(deletes);
        connection.execBatch(deletes);
    }
}

void emptyTables(std::initializer_list<std::string_view> tables, std::string& lastStatement) {
    // If this connection cannot be opened, lastStatement is still as the caller passed it, so an
    // error text built from it ends in a bare ",SQL=".
    PgConnection connection(dbConnectSettings().ConnectionString, kAdministrationWaitLimits);
    emptyTables(connection, tables, lastStatement);
}

std::string cleanUpLinks(std::string_view procedure, std::string_view linkTable,
                         std::string_view holderTable) {
    try {
        const std::string link(linkTable);
        const std::string holder(holderTable);
        PgConnection connection(dbConnectSettings().ConnectionString);
        // The outer columns carry the table name because the inner table has a column of the same
        // name; a bare card_id would mean h.card_id and compare it with itself. NOT EXISTS also
        // removes links whose id is NULL, as NULL equals nothing.
        connection.execBatch({
            {"DELETE FROM " + link + " WHERE NOT EXISTS (SELECT 1 FROM " + holder +
                 " h WHERE h.card_id = " + link + ".card_id)",
             {}},
            {"DELETE FROM " + link +
                 " WHERE NOT EXISTS (SELECT 1 FROM tbhandle h WHERE h.handle_id = " + link +
                 ".handle_id)",
             {}},
        });
        return {};
    } catch (const DbError& error) {
        return std::string(procedure) + "Error=" + std::to_string(error.number()) + "," +
               error.description();
    }
}

// Card holders marked for deletion ('1') whose card no handle holds any longer.
std::string cleanUpMarkedHolders(std::string_view procedure, std::string_view holderTable,
                                 std::string_view linkTable, PgConnection* lent = nullptr) {
    try {
        const std::string holder(holderTable);
        const std::string link(linkTable);
        // Declared outside the choice below so that a connection opened here lives until the
        // function returns. With a lent connection it stays empty and nothing is opened.
        std::optional<PgConnection> own;
        PgConnection& connection = lent ? *lent : own.emplace(dbConnectSettings().ConnectionString);
        // A marked holder with a remaining link row is kept and stays marked, so a later call can
        // delete it once the link is gone.
        connection.exec("DELETE FROM " + holder +
                        " WHERE to_be_delete = '1' AND NOT EXISTS "
                        "(SELECT 1 FROM " +
                        link + " l WHERE l.card_id = " + holder + ".card_id)");
        return {};
    } catch (const DbError& error) {
        return std::string(procedure) + "Error=" + std::to_string(error.number()) + "," +
               error.description();
    }
}

} // namespace

std::string CleanUpDB() {
    std::string lastStatement;
    // The deletes run in the order of this list and in one batch, so either all the tables are
    // emptied or none is.
    emptyTables({"tbhandle", "tbuser", "linkcardtohandle", "tbhandle_connected", "request_response",
                 "tbcomlog", "tbevent", "transaction_history", "tbmaster", "linkmastertohandle"},
                lastStatement);
    return {};
}

std::string InitialDBonConnected() {
    std::string lastStatement;
    try {
        emptyTables({"tbhandle_connected", "tbcomlog"}, lastStatement);
        return {};
    } catch (const std::exception& error) {
        // The handler takes every std::exception, including one from std::stol on the count. Those
        // carry no database number, so kDbErrorNumber stands in.
        const auto* dbError = dynamic_cast<const DbError*>(&error);
        const std::string text = "InitialDBonConnectedError=" +
                                 std::to_string(dbError ? dbError->number() : kDbErrorNumber) +
                                 "," + error.what() + ",SQL=" + lastStatement;
        TrapError("mFunctions", "InitialDBonConnectedError", text);
        return text;
    }
}

void EmptyTablesOnConnect(PgConnection& connection) {
    std::string lastStatement;
    try {
        emptyTables(connection, {"tbhandle_connected", "tbcomlog"}, lastStatement);
    } catch (const DbUnreachable& error) {
        // Thrown again as the same type with its opensOutage value, so that the caller can still
        // tell an unreachable server from a failed statement after the SQL text is added.
        throw DbUnreachable(std::string(error.what()) + ",SQL=" + lastStatement,
                            error.opensOutage());
    } catch (const DbError& error) {
        throw DbError(error.number(), error.description() + ",SQL=" + lastStatement);
    }
}

std::string DoCleanUpUserLinkToHandle() {
    return cleanUpLinks("DoCleanUpUserLinkToHandle", "linkcardtohandle", "tbuser");
}

std::string DoCleanUpMasterLinkToHandle() {
    return cleanUpLinks("DoCleanUpMasterLinkToHandle", "linkmastertohandle", "tbmaster");
}

std::string DoCleanUpUserToBeDeleted() {
    return cleanUpMarkedHolders("DoCleanUpUserToBeDeleted", "tbuser", "linkcardtohandle");
}

std::string DoCleanUpMasterToBeDeleted() {
    return cleanUpMarkedHolders("DoCleanUpMasterToBeDeleted", "tbmaster", "linkmastertohandle");
}

// Unlike EmptyTablesOnConnect, a DbError on the caller's connection comes back as text here, so
// the result must be checked.
std::string DoCleanUpUserToBeDeleted(PgConnection& connection) {
    return cleanUpMarkedHolders("DoCleanUpUserToBeDeleted", "tbuser", "linkcardtohandle",
                                &connection);
}

std::string DoCleanUpMasterToBeDeleted(PgConnection& connection) {
    return cleanUpMarkedHolders("DoCleanUpMasterToBeDeleted", "tbmaster", "linkmastertohandle",
                                &connection);
}

} // namespace lokmar
