#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lokmar {

// Keeps tbevent and transaction_history small: every row beyond the newest MaxRecords moves into
// the table of its own month (tbevent_YYYYMM, transaction_history_YYYYMM), which is created with
// the base table's columns the first time a row of that month moves. Failures go to the error
// log (module "mDatabaseServer"); nothing is returned.
//
// A pass works on one connection with the administration wait limits and moves at most
// kMaxRowsMovedPerPass rows past the newest MaxRecords, oldest first, one statement per month:
// the rows leave the base table and enter the archive in the same statement, so a failed move
// leaves them where they were and rows added meanwhile are not touched. A month whose statement
// is refused is moved row by row: a row that cannot move is logged and passed over for an hour,
// and every other row moves. Only a time that names a month ("YYYY/MM", 01-12) gets a table;
// rows with any other time stay and are logged.
//
// A pass opens its own connection on database (read on the window's thread: the passes run on a
// thread of their own), and the monthly tables it creates belong to database.owner.
struct ArchiveDatabase {
    std::string connectionString;
    std::string owner;
};
ArchiveDatabase ArchiveDatabaseNow(); // of dbConnectSettings()
void AutoReportToDB(std::int32_t MaxRecords, const ArchiveDatabase& database);
void AutoBackupTransactionToDB(std::int32_t MaxRecords, const ArchiveDatabase& database);

// The rows one pass moves at most: a long backlog is worked off over several passes instead of
// holding the program's only thread for minutes.
inline constexpr int kMaxRowsMovedPerPass = 1000;

// prefix + year + month padded on the left to two characters ("tbevent_", "2013", "4" give
// "tbevent_201304"; an empty month gives "00").
std::string MonthlyTableName(std::string_view prefix, std::string_view year,
                             std::string_view month);

// Year (characters 1-4) and month (characters 6-7) of a row's time, as far as the text reaches.
struct TimeMonth {
    std::string year;
    std::string month;
};
TimeMonth MonthOfTime(std::string_view time);

} // namespace lokmar
