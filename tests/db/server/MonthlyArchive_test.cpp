#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Catalogue.h"
#include "ProgramDatabaseTest.h"
#include "core/DebugLog.h"
#include "db/MonthlyArchive.h"
#include "db/PgConnection.h"

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;
using test::RunSql;

TEST(MonthlyTableNameTest, MonthIsPaddedAndTimeIsCutLikeText) {
    EXPECT_EQ(MonthlyTableName("tbevent_", "2013", "4"), "tbevent_201304");
    EXPECT_EQ(MonthlyTableName("tbevent_", "2013", "04"), "tbevent_201304");
    EXPECT_EQ(MonthlyTableName("tbevent_", "", ""), "tbevent_00");
    const struct {
        const char* time;
        const char* year;
        const char* month;
    } cases[] = {{"2013/04/05 10:11:12", "2013", "04"},
                 {"", "", ""},
                 {"201", "201", ""},
                 {"2013/4", "2013", "4"}};
    for (const auto& c : cases) {
        const TimeMonth when = MonthOfTime(c.time);
        EXPECT_EQ(when.year, c.year) << c.time;
        EXPECT_EQ(when.month, c.month) << c.time;
    }
}

class MonthlyArchiveTest : public test::ProgramDatabaseTest {
protected:
    void SetUp() override {
        ProgramDatabaseTest::SetUp();
        dbConnectSettings().UserName = ArchiveOwner();
    }
    // One owner role for the test program, made once: roles are shared by the whole server, and
    // creating and dropping them in every parallel test only makes the server's catalogue busy.
    std::string ArchiveOwner() {
        static const std::string role = [this] {
            const std::string name = "arch\"ive'" + std::to_string(getpid());
            RunSql(db.connectionString(), "CREATE ROLE " + quoted(name));
            return name;
        }();
        return role;
    }
    std::string quoted(const std::string& name) {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        return connection.quoteIdentifier(name);
    }
    void addEvent(const std::string& id, const std::optional<std::string>& time) {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        connection.exec({"INSERT INTO tbevent (event_id, event_time, event_type, description) "
                         "VALUES ($1, $2, 'Handle', $3)",
                         {id, time, "text of " + id}});
    }
    void addTransaction(const std::string& id, const std::string& time) {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        connection.exec({"INSERT INTO transaction_history (transaction_id, transaction_time, "
                         "transaction_request) VALUES ($1, $2, 'checkConn,1,2')",
                         {id, time}});
    }
    // A month's table made before the pass, already holding one archived event.
    void addMonthTableHolding(const std::string& table, const std::string& eventId) {
        RunSql(db.connectionString(),
               "CREATE TABLE " + table +
                   " (event_id varchar(50) PRIMARY KEY, event_time varchar(50), event_type "
                   "varchar(50), description varchar(1000), extradata1 varchar(50), extradata2 "
                   "varchar(50), extradata3 varchar(50));"
                   "INSERT INTO " +
                   table + " (event_id) VALUES ('" + eventId + "')");
    }
    std::string rows(const std::string& sql) { return QueryRows(db.connectionString(), sql); }
    std::string archiveTables() {
        return rows("SELECT tablename FROM pg_tables WHERE tablename LIKE 'tbevent\\_%' "
                    "OR tablename LIKE 'transaction\\_history\\_%' ORDER BY 1");
    }
};

TEST_F(MonthlyArchiveTest, OldestRowsBeyondTheLimitMoveIntoTheirMonthsTables) {
    // Eight events over three months; the newest five stay.
    addEvent("e1", "2013/02/27 08:00:00");
    addEvent("e2", "2013/03/01 08:00:00");
    addEvent("e3", "2013/03/15 08:00:00");
    addEvent("e4", "2013/04/01 08:00:00");
    addEvent("e5", "2013/04/02 08:00:00");
    addEvent("e6", "2013/04/03 08:00:00");
    addEvent("e7", "2013/04/04 08:00:00");
    addEvent("e8", "2013/04/05 08:00:00");

    AutoReportToDB(5, ArchiveDatabaseNow());

    EXPECT_EQ(rows("SELECT event_id FROM tbevent ORDER BY 1"), "e4\ne5\ne6\ne7\ne8\n");
    EXPECT_EQ(archiveTables(), "tbevent_201302\ntbevent_201303\n");
    EXPECT_EQ(rows("SELECT event_id, event_time, event_type, description FROM tbevent_201302"),
              "e1|2013/02/27 08:00:00|Handle|text of e1\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201303 ORDER BY 1"), "e2\ne3\n");
    // The archive table is the base table's shape: its own key, the owner, no comments.
    EXPECT_EQ(rows("SELECT conname FROM pg_constraint WHERE conrelid = 'tbevent_201303'::regclass"),
              "tbevent_201303_pkey\n");
    EXPECT_EQ(rows("SELECT tableowner FROM pg_tables WHERE tablename = 'tbevent_201303'"),
              ArchiveOwner() + "\n");
    EXPECT_EQ(rows("SELECT column_name || ':' || character_maximum_length || ':' || is_nullable "
                   "FROM information_schema.columns WHERE table_name = 'tbevent_201303' "
                   "ORDER BY ordinal_position"),
              "event_id:50:NO\nevent_time:50:YES\nevent_type:50:YES\ndescription:1000:YES\n"
              "extradata1:50:YES\nextradata2:50:YES\nextradata3:50:YES\n");
    EXPECT_EQ(rows("SELECT count(*) FROM pg_description WHERE objoid = "
                   "'tbevent_201303'::regclass"),
              "0\n");

    const std::string before = rows("SELECT * FROM tbevent ORDER BY 1") +
                               rows("SELECT * FROM tbevent_201302") +
                               rows("SELECT * FROM tbevent_201303 ORDER BY 1");
    AutoReportToDB(5, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT * FROM tbevent ORDER BY 1") + rows("SELECT * FROM tbevent_201302") +
                  rows("SELECT * FROM tbevent_201303 ORDER BY 1"),
              before);
    EXPECT_EQ(archiveTables(), "tbevent_201302\ntbevent_201303\n");
}

TEST_F(MonthlyArchiveTest, AnExistingMonthTableIsUsed) {
    addMonthTableHolding("tbevent_201303", "earlier");
    addEvent("march", "2013/03/09 10:00:00");
    addEvent("new", "2013/05/01 10:00:00");

    AutoReportToDB(1, ArchiveDatabaseNow());

    EXPECT_EQ(rows("SELECT event_id FROM tbevent"), "new\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201303 ORDER BY 1"), "earlier\nmarch\n");
    EXPECT_EQ(archiveTables(), "tbevent_201303\n");
}

// Only a time that names a month makes a table; every other row stays, and the log says so once
// and not at every pass.
TEST_F(MonthlyArchiveTest, OnlyWellFormedMonthsGetTablesAndOtherRowsStayLogged) {
    appSettings().optEnableLog_Process = 1;
    logCounters() = {};
    // (A row without a time stays too: see below.)
    const std::string malformed[] = {"",
                                     "2013-04-05 10:00:00",
                                     "2013/4/5 10:00",
                                     "2013/13/01 00:00:00",
                                     "2013/00/01",
                                     "abcd/ef/gh",
                                     "201",
                                     "13/04/2013",
                                     "2013/0\x7F/01",
                                     "2013/1x/01",
                                     " 2013/04/01"};
    int n = 0;
    for (const auto& time : malformed) {
        addEvent("bad" + std::to_string(n++), time);
    }
    addEvent("apr", "2013/04/05 10:00:00");
    addEvent("dec", "2013/12/31 23:59:59");
    addEvent("jan", "2014/01/01");

    AutoReportToDB(0, ArchiveDatabaseNow());
    AutoReportToDB(0, ArchiveDatabaseNow());

    EXPECT_EQ(archiveTables(), "tbevent_201304\ntbevent_201312\ntbevent_201401\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent WHERE event_id LIKE 'bad%'"),
              std::to_string(n) + "\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent"), std::to_string(n) + "\n");
    EXPECT_EQ(logCounters().ErrorLogCounter, 1);
}

// The web application writes UTF-8: a character without a Latin-1 form in a key, a time or a
// value moves with its row like any other.
TEST_F(MonthlyArchiveTest, RowsHoldingCharactersOutsideLatin1MoveLikeAnyOther) {
    RunSql(db.connectionString(),
           "INSERT INTO tbevent (event_id, event_time, description) VALUES "
           "('euro' || chr(8364), '2013/04/05 ' || chr(8364), 'price 5' || chr(8364)), "
           "('plain', '2013/04/06 10:00:00', 'caf' || chr(233))");
    addEvent("keep", "2013/09/01 00:00:00");

    AutoReportToDB(1, ArchiveDatabaseNow());

    EXPECT_EQ(rows("SELECT event_id FROM tbevent"), "keep\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent_201304 WHERE event_id = 'euro' || chr(8364) AND "
                   "description = 'price 5' || chr(8364)"),
              "1\n");
    EXPECT_EQ(rows("SELECT description FROM tbevent_201304 WHERE event_id = 'plain'"), "caf\xE9\n");
}

// A month of 3000 rows past the limit in which one row cannot move (its key is archived
// already): each pass moves the oldest rows it takes, so every other row leaves, and the stuck
// row is logged once.
TEST_F(MonthlyArchiveTest, ARowThatCannotMoveHoldsBackOnlyItself) {
    appSettings().optEnableLog_Process = 1;
    logCounters() = {};
    constexpr int kExcess = 3000;
    constexpr int kKept = 10;
    RunSql(db.connectionString(),
           "INSERT INTO tbevent (event_id, event_time, description) SELECT 'r' || g, "
           "to_char(timestamp '2013-05-01' + g * interval '1 second', 'YYYY/MM/DD HH24:MI:SS'), "
           "'row ' || g FROM generate_series(1, " +
               std::to_string(kExcess - 1) + ") g");
    // The newest row past the limit is the stuck one: the first window of every pass before
    // held it.
    addMonthTableHolding("tbevent_201305", "stuck");
    addEvent("stuck", "2013/05/30 00:00:00");
    for (int i = 0; i < kKept; ++i) {
        addEvent("kept" + std::to_string(i), "2013/06/0" + std::to_string(i % 9 + 1));
    }

    const int passesNeeded = (kExcess + kMaxRowsMovedPerPass - 1) / kMaxRowsMovedPerPass + 1;
    for (int pass = 0; pass < passesNeeded; ++pass) {
        AutoReportToDB(kKept, ArchiveDatabaseNow());
    }

    EXPECT_EQ(rows("SELECT count(*), min(event_id) FROM tbevent WHERE event_id NOT LIKE 'kept%'"),
              "1|stuck\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent WHERE event_id LIKE 'kept%'"),
              std::to_string(kKept) + "\n");
    // Every moved row once, with its own values: nothing lost, nothing doubled.
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT event_id), count(*) FILTER (WHERE "
                   "description = 'row ' || substr(event_id, 2)) FROM tbevent_201305 WHERE "
                   "event_id <> 'stuck'"),
              std::to_string(kExcess - 1) + "|" + std::to_string(kExcess - 1) + "|" +
                  std::to_string(kExcess - 1) + "\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent_201305 WHERE event_id = 'stuck'"), "1\n");
    EXPECT_EQ(logCounters().ErrorLogCounter, 1) << "the stuck row is logged once";
}

TEST_F(MonthlyArchiveTest, NothingMovesAtTheLimit) {
    for (int i = 1; i <= 3; ++i) {
        addEvent("e" + std::to_string(i), "2013/01/0" + std::to_string(i));
    }
    AutoReportToDB(3, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent"), "3\n");
    EXPECT_EQ(archiveTables(), "");
}

TEST_F(MonthlyArchiveTest, TransactionsGoToTheirOwnMonthTables) {
    addEvent("e1", "2013/04/01 00:00:00");
    addEvent("e2", "2013/04/02 00:00:00");
    addTransaction("t1", "2013/04/01 00:00:00");
    addTransaction("t2", "2013/04/03 00:00:00");

    AutoReportToDB(1, ArchiveDatabaseNow());
    AutoBackupTransactionToDB(1, ArchiveDatabaseNow());

    EXPECT_EQ(archiveTables(), "tbevent_201304\ntransaction_history_201304\n");
    EXPECT_EQ(rows("SELECT transaction_id, transaction_request FROM transaction_history_201304"),
              "t1|checkConn,1,2\n");
    EXPECT_EQ(rows("SELECT transaction_id FROM transaction_history"), "t2\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201304"), "e1\n");
}

TEST_F(MonthlyArchiveTest, AFailedMoveKeepsOnlyItsRowAndOtherRowsStillMove) {
    appSettings().optEnableLog_Process = 1;
    logCounters() = {};
    // An id already archived: that row's move is refused, its month's other rows still move.
    addMonthTableHolding("tbevent_201301", "dup");
    addEvent("dup", "2013/01/05 00:00:00");
    addEvent("jan", "2013/01/06 00:00:00");
    addEvent("feb", "2013/02/01 00:00:00");
    addEvent("keep", "2013/09/01 00:00:00");

    AutoReportToDB(1, ArchiveDatabaseNow());

    EXPECT_EQ(rows("SELECT event_id FROM tbevent ORDER BY 1"), "dup\nkeep\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201301 ORDER BY 1"), "dup\njan\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201302"), "feb\n");
    EXPECT_EQ(logCounters().ErrorLogCounter, 1);
}

TEST_F(MonthlyArchiveTest, ARowWithoutATimeStaysAndTheOthersMove) {
    appSettings().optEnableLog_Process = 1;
    logCounters() = {};
    addEvent("old", "2013/01/01 00:00:00");
    addEvent("null", std::nullopt);
    addEvent("new1", "2013/03/01 00:00:00");
    addEvent("new2", "2013/03/02 00:00:00");
    AutoReportToDB(0, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT event_id FROM tbevent"), "null\n");
    EXPECT_EQ(archiveTables(), "tbevent_201301\ntbevent_201303\n");
    EXPECT_EQ(logCounters().ErrorLogCounter, 1);
}

TEST_F(MonthlyArchiveTest, ABacklogIsWorkedOffInCappedPasses) {
    RunSql(db.connectionString(),
           "INSERT INTO tbevent (event_id, event_time) SELECT 'b' || g, "
           "to_char(timestamp '2012-01-01' + g * interval '1 hour', 'YYYY/MM/DD HH24:MI:SS') "
           "FROM generate_series(1, " +
               std::to_string(kMaxRowsMovedPerPass + 500) + ") g");
    AutoReportToDB(10, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent"), "500\n");
    AutoReportToDB(10, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent"), "10\n");
    const std::string archived =
        rows("SELECT sum(n) FROM (SELECT count(*) n FROM tbevent_201201 UNION ALL SELECT count(*) "
             "FROM tbevent_201202 UNION ALL SELECT count(*) FROM tbevent_201203) t");
    EXPECT_EQ(archived, std::to_string(kMaxRowsMovedPerPass + 490) + "\n");
}

TEST_F(MonthlyArchiveTest, RowsInsertedDuringPassesAreNeitherLostNorDoubled) {
    RunSql(db.connectionString(),
           "INSERT INTO tbevent (event_id, event_time) SELECT 'pre' || g, "
           "to_char(timestamp '2013-01-01' + g * interval '1 minute', 'YYYY/MM/DD HH24:MI:SS') "
           "FROM generate_series(1000, 1199) g");
    // The client adds a bounded number of rows: a pass moves at most kMaxRowsMovedPerPass, so a
    // client that never stops outruns the passes on a busy machine and no pass ever catches up.
    constexpr int kClientRows = 600;
    std::atomic<int> inserted{0};
    std::thread client([&] {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        for (int n = 0; n < kClientRows; ++n) {
            connection.exec({"INSERT INTO tbevent (event_id, event_time) VALUES ($1, $2)",
                             {"web" + std::to_string(n),
                              "2013/0" + std::to_string(1 + n % 3) + "/15 12:00:00"}});
            ++inserted;
        }
    });
    // Passes run for as long as the client adds rows, so that rows come in during them.
    for (int pass = 0; pass < 5 || inserted < kClientRows; ++pass) {
        AutoReportToDB(20, ArchiveDatabaseNow());
    }
    client.join();
    // A pass the busy machine could not finish is made up by the next one, as the timer does.
    for (int pass = 0; pass < 5 && rows("SELECT count(*) FROM tbevent") != "20\n"; ++pass) {
        AutoReportToDB(20, ArchiveDatabaseNow());
    }

    // tbevent and every monthly table the passes made.
    std::string everywhere;
    const std::string tables =
        rows("SELECT tablename FROM pg_tables WHERE tablename LIKE 'tbevent%' ORDER BY 1");
    for (std::size_t start = 0, end; (end = tables.find('\n', start)) != std::string::npos;
         start = end + 1) {
        everywhere += (everywhere.empty() ? "" : " UNION ALL ") +
                      std::string("SELECT event_id FROM ") + tables.substr(start, end - start);
    }
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT event_id) FROM (" + everywhere + ") t"),
              std::to_string(200 + inserted) + "|" + std::to_string(200 + inserted) + "\n");
    EXPECT_EQ(rows("SELECT count(*) FROM tbevent"), "20\n");
}

// A pass moves exactly the rows past the limit, the month's table made for them.
TEST_F(MonthlyArchiveTest, APassMovesExactlyTheRowsPastTheLimit) {
    addEvent("a", "2014/11/01 00:00:00");
    addEvent("b", "2014/11/02 00:00:00");
    addTransaction("t", "2014/11/02 00:00:00");
    AutoReportToDB(1, ArchiveDatabaseNow());
    AutoBackupTransactionToDB(0, ArchiveDatabaseNow());
    EXPECT_EQ(rows("SELECT event_id FROM tbevent"), "b\n");
    EXPECT_EQ(rows("SELECT event_id FROM tbevent_201411"), "a\n");
    EXPECT_EQ(rows("SELECT transaction_id FROM transaction_history_201411"), "t\n");
    EXPECT_EQ(rows("SELECT count(*) FROM transaction_history"), "0\n");
}

} // namespace
} // namespace lokmar
