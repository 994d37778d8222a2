#include "db/MonthlyArchive.h"

#include "core/ErrorTrap.h"
#include "db/DBConnectSettings.h"
#include "db/DbGate.h"
#include "db/PgConnection.h"
#include "db/Schema.h"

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

// Creates the monthly table when missing, then moves the rows with these keys into it in one
// statement: they leave the base table only if they reach the archive.
void MoveRows(PgConnection& connection, const ArchiveKind& kind, const std::string& table,
              const std::vector<std::string>& keys) {
    const TableDef& def = *FindBaseTable(kind.baseTable);
    if (!TableExists(connection, table)) {
        connection.execBatch(
            CreateTableBatch(connection, def, table, dbConnectSettings().UserName, false));
    }
    const std::string columns = ColumnList(connection, def);
    SqlStatement move;
    std::string placeholders;
    for (const auto& key : keys) {
        move.params.emplace_back(key);
        placeholders += (placeholders.empty() ? "$" : ", $") + std::to_string(move.params.size());
    }
    move.text = "WITH moved AS (DELETE FROM " + connection.quoteIdentifier(kind.baseTable) +
                " WHERE " + connection.quoteIdentifier(kind.keyColumn) + " IN (" + placeholders +
                ") RETURNING " + columns + ") INSERT INTO " + connection.quoteIdentifier(table) +
                " (" + columns + ") SELECT " + columns + " FROM moved";
    connection.exec(move);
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

void RunArchivePass(const ArchiveKind& kind, std::int32_t maxRecords) {
    RunLogged(kind.passProcedure, [&] {
        PgConnection connection(dbConnectSettings().ConnectionString, ProgramDbGate());
        const std::string base = connection.quoteIdentifier(kind.baseTable);
        const std::string key = connection.quoteIdentifier(kind.keyColumn);
        const std::string time = connection.quoteIdentifier(kind.timeColumn);
        const PgResult count = connection.exec("SELECT count(" + key + ") FROM " + base);
        if (std::stoll(count.value(0, 0)) <= maxRecords) {
            return;
        }
        // Newest first; everything past the newest maxRecords goes, up to the pass's cap.
        const PgResult rows =
            connection.exec({"SELECT " + key + ", " + time + " FROM " + base + " ORDER BY " + time +
                                 " DESC, " + key + " DESC OFFSET $1 LIMIT $2",
                             {std::to_string(maxRecords), std::to_string(kMaxRowsMovedPerPass)}});
        std::vector<MonthRows> months;
        bool nullTime = false;
        for (int row = 0; row < rows.rows() && !nullTime; ++row) {
            nullTime = rows.isNull(row, 1);
            if (!nullTime) {
                const TimeMonth when = MonthOfTime(rows.value(row, 1));
                AddRow(months, MonthlyTableName(kind.prefix, when.year, when.month),
                       rows.value(row, 0));
            }
        }
        for (const auto& month : months) {
            RunLogged(kind.moveProcedure,
                      [&] { MoveRows(connection, kind, month.table, month.keys); });
        }
        if (nullTime) {
            throw DbError(kDbErrorNumber, "A row without a time cannot be archived");
        }
    });
}

void MoveOne(const ArchiveKind& kind, const std::string& year, const std::string& month,
             const std::string& key) {
    RunLogged(kind.moveProcedure, [&] {
        PgConnection connection(dbConnectSettings().ConnectionString, ProgramDbGate());
        MoveRows(connection, kind, MonthlyTableName(kind.prefix, year, month), {key});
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

void AutoReportToDB(std::int32_t MaxRecords) {
    RunArchivePass(kEvents, MaxRecords);
}

void AutoBackupTransactionToDB(std::int32_t MaxRecords) {
    RunArchivePass(kTransactions, MaxRecords);
}

void CreateANDMoveEvent(const std::string& year, const std::string& month,
                        const std::string& eventId) {
    MoveOne(kEvents, year, month, eventId);
}

void CreateANDMoveTransaction(const std::string& year, const std::string& month,
                              const std::string& transactionId) {
    MoveOne(kTransactions, year, month, transactionId);
}

} // namespace lokmar
