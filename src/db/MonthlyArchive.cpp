#include "db/MonthlyArchive.h"

#include "core/ErrorTrap.h"
#include "db/DBConnectSettings.h"
#include "db/PassedOverRows.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "db/Utf8Text.h"

#include <map>

#include <vector>

namespace lokmar {

namespace {

constexpr std::string_view kModule = "mDatabaseServer";

// What differs between the event and the transaction archiving.
struct ArchiveKind {
    std::string_view baseTable;
    std::string_view keyColumn;
    std::string_view timeColumn;
    std::string_view prefix;
    std::string_view passProcedure;
    std::string_view moveProcedure;
};

constexpr ArchiveKind kEvents{"tbevent",  "event_id",       "event_time",
                              "tbevent_", "AutoReportToDB", "CreateANDMoveEvent"};
constexpr ArchiveKind kTransactions{"transaction_history",       "transaction_id",
                                    "transaction_time",          "transaction_history_",
                                    "AutoBackupTransactionToDB", "CreateANDMoveTransaction"};

// The error log entry of the database module: error number, ":" and the description.
template <typename Body> void RunLogged(std::string_view procedure, Body body) {
    const std::string tag = std::string(procedure) + "Error";
    try {
        body();
    } catch (const DbError& error) {
        if (IsRepeatedDbOutage(error)) {
            return; // the outage was logged when it began
        }
        TrapError(kModule, tag, std::to_string(error.number()) + ":" + error.description());
    } catch (const std::exception& error) {
        TrapError(kModule, tag, std::to_string(kDbErrorNumber) + ":" + error.what());
    }
}

std::string ColumnList(PgConnection& connection, const TableDef& def) {
    std::string list;
    for (const auto& column : def.columns) {
        list += (list.empty() ? "" : ", ") + connection.quoteIdentifier(column.name);
    }
    return list;
}

bool TableExists(PgConnection& connection, const std::string& table) {
    return connection
               .exec({"SELECT 1 FROM pg_catalog.pg_tables WHERE tablename = $1 "
                      "AND schemaname = ANY (pg_catalog.current_schemas(false))",
                      {table}})
               .rows() > 0;
}

// A time whose first seven characters name a month ("YYYY/MM", month 01-12). Only such rows get
// a monthly table: a malformed time would make a table of its own for every distinct text.
constexpr std::string_view kMonthPattern = "'^[0-9]{4}/(0[1-9]|1[0-2])'";

void CreateMonthTable(PgConnection& connection, const ArchiveKind& kind, const std::string& table,
                      const std::string& owner) {
    if (!TableExists(connection, table)) {
        connection.execBatch(
            CreateTableBatch(connection, *FindBaseTable(kind.baseTable), table, owner, false));
    }
}

// Moves the rows with these keys (hexadecimal UTF-8 digits, Utf8Text.h) into the monthly table in
// one statement: they leave the base table only if they reach the archive.
void MoveRows(PgConnection& connection, const ArchiveKind& kind, const std::string& table,
              const std::vector<std::string>& hexKeys) {
    const std::string columns = ColumnList(connection, *FindBaseTable(kind.baseTable));
    std::string keys = "{";
    for (const auto& key : hexKeys) {
        keys += (keys.size() > 1 ? ",\"" : "\"") + key + "\"";
    }
    connection.exec({"WITH moved AS (DELETE FROM " + connection.quoteIdentifier(kind.baseTable) +
                         " WHERE " + connection.quoteIdentifier(kind.keyColumn) + " IN (SELECT " +
                         FromUtf8HexParam("k") + " FROM unnest($1::text[]) k) RETURNING " +
                         columns + ") INSERT INTO " + connection.quoteIdentifier(table) + " (" +
                         columns + ") SELECT " + columns + " FROM moved",
                     {keys + "}"}});
}

// The rows one pass could not move, per base table: passed over by the next passes (and not
// logged again) for an hour, so that a row that cannot move never holds up the others.
PassedOverRows& StuckRows(const ArchiveKind& kind) {
    static std::map<std::string_view, PassedOverRows> rows;
    return rows.try_emplace(kind.baseTable, std::chrono::hours(1)).first->second;
}

// A month's rows in one statement; when it is refused, row by row, so one row that cannot move
// (its key already archived, say) keeps only itself in place. Such a row is logged once.
void MoveMonth(PgConnection& connection, const ArchiveKind& kind, const std::string& table,
               const std::vector<std::string>& hexKeys, const std::string& owner) {
    CreateMonthTable(connection, kind, table, owner);
    try {
        MoveRows(connection, kind, table, hexKeys);
        return;
    } catch (const DbUnreachable&) {
        throw;
    } catch (const DbError&) {
        // One of the rows is refused; find it by moving the others one at a time.
    }
    for (const auto& key : hexKeys) {
        try {
            MoveRows(connection, kind, table, {key});
        } catch (const DbUnreachable&) {
            throw;
        } catch (const DbError& error) {
            if (StuckRows(kind).remember(key)) {
                TrapError(kModule, std::string(kind.moveProcedure) + "Error",
                          std::to_string(error.number()) + ":" + error.description() + ", " +
                              std::string(kind.keyColumn) + "=" + Utf8HexToLogText(key) +
                              " stays in " + std::string(kind.baseTable));
            }
        }
    }
}

// The rows of one monthly table, in the order their month first came up.
struct MonthRows {
    std::string table;
    std::vector<std::string> keys;
};

void AddRow(std::vector<MonthRows>& months, std::string table, std::string key) {
    for (auto& month : months) {
        if (month.table == table) {
            month.keys.push_back(std::move(key));
            return;
        }
    }
    months.push_back({std::move(table), {std::move(key)}});
}

// The rows past the newest maxRecords ($1), as a subquery "excess" with key and time. A row
// without a time counts as oldest.
std::string ExcessRows(PgConnection& connection, const ArchiveKind& kind) {
    const std::string key = connection.quoteIdentifier(kind.keyColumn);
    const std::string time = connection.quoteIdentifier(kind.timeColumn);
    return "(SELECT " + key + " AS k, " + time + " AS t FROM " +
           connection.quoteIdentifier(kind.baseTable) + " ORDER BY " + time +
           " COLLATE \"C\" DESC NULLS LAST, " + key + " COLLATE \"C\" DESC OFFSET $1) excess";
}

// Rows past the limit whose time names no month stay where they are; they are logged when their
// number changes, not at every pass.
void LogRowsWithoutMonth(PgConnection& connection, const ArchiveKind& kind,
                         std::int32_t maxRecords) {
    static std::map<std::string_view, std::string> lastLogged;
    const PgResult found = connection.exec(
        {"SELECT count(*), min(" + Utf8HexOf("k") + ") FROM " + ExcessRows(connection, kind) +
             " WHERE t IS NULL OR t !~ " + std::string(kMonthPattern),
         {std::to_string(maxRecords)}});
    const std::string count = found.value(0, 0);
    std::string& logged = lastLogged[kind.baseTable];
    if (count != logged && count != "0") {
        TrapError(kModule, std::string(kind.passProcedure) + "Error",
                  std::to_string(kDbErrorNumber) + ":" + count + " rows have a time that names " +
                      "no month and stay in " + std::string(kind.baseTable) + " (first " +
                      std::string(kind.keyColumn) + "=" + Utf8HexToLogText(found.value(0, 1)) +
                      ")");
    }
    logged = count;
}

void RunArchivePass(const ArchiveKind& kind, std::int32_t maxRecords,
                    const ArchiveDatabase& database) {
    RunLogged(kind.passProcedure, [&] {
        // Moves are administration work: they get its statement limit, not the window's.
        PgConnection connection(database.connectionString, kAdministrationWaitLimits);
        const std::string& owner = database.owner;
        const std::string base = connection.quoteIdentifier(kind.baseTable);
        const std::string key = connection.quoteIdentifier(kind.keyColumn);
        const PgResult count = connection.exec("SELECT count(" + key + ") FROM " + base);
        if (std::stoll(count.value(0, 0)) <= maxRecords) {
            return;
        }
        LogRowsWithoutMonth(connection, kind, maxRecords);
        PassedOverRows& stuck = StuckRows(kind);
        stuck.forgetExpired();
        // Oldest first, so that every pass moves the rows it took and the next pass goes on
        // where it stopped. Keys travel as UTF-8 digits: any character a key holds moves.
        const PgResult rows = connection.exec(
            {"SELECT " + Utf8HexOf("k") + ", substr(t, 1, 4), substr(t, 6, 2) FROM " +
                 ExcessRows(connection, kind) + " WHERE t ~ " + std::string(kMonthPattern) +
                 " AND " + Utf8HexOf("k") + " <> ALL ($2::text[]) ORDER BY t COLLATE \"C\", k " +
                 "COLLATE \"C\" LIMIT $3",
             {std::to_string(maxRecords), stuck.arrayLiteral(),
              std::to_string(kMaxRowsMovedPerPass)}});
        std::vector<MonthRows> months;
        for (int row = 0; row < rows.rows(); ++row) {
            AddRow(months, MonthlyTableName(kind.prefix, rows.value(row, 1), rows.value(row, 2)),
                   rows.value(row, 0));
        }
        for (const auto& month : months) {
            RunLogged(kind.moveProcedure,
                      [&] { MoveMonth(connection, kind, month.table, month.keys, owner); });
        }
    });
}

} // namespace

std::string MonthlyTableName(std::string_view prefix, std::string_view year,
                             std::string_view month) {
    const std::string padded = "00" + std::string(month);
    return std::string(prefix) + std::string(year) + padded.substr(padded.size() - 2);
}

TimeMonth MonthOfTime(std::string_view time) {
    TimeMonth when;
    when.year = std::string(time.substr(0, 4));
    if (time.size() > 5) {
        when.month = std::string(time.substr(5, 2));
    }
    return when;
}

ArchiveDatabase ArchiveDatabaseNow() {
    return {dbConnectSettings().ConnectionString, dbConnectSettings().UserName};
}

void AutoReportToDB(std::int32_t MaxRecords, const ArchiveDatabase& database) {
    RunArchivePass(kEvents, MaxRecords, database);
}

void AutoBackupTransactionToDB(std::int32_t MaxRecords, const ArchiveDatabase& database) {
    RunArchivePass(kTransactions, MaxRecords, database);
}

} // namespace lokmar
