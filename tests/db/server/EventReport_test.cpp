#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ProgramDatabaseTest.h"
#include "core/DebugLog.h"
#include "db/EventReport.h"
#include "db/PgConnection.h"
#include "db/StatementStop.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunSql;

const std::string kHeader = "\"event_id\",\"event_time\",\"event_type\",\"description\","
                            "\"extradata1\",\"extradata2\",\"extradata3\"\r\n";

class EventReportTest : public test::ProgramDatabaseTest {
protected:
    void SetUp() override {
        ProgramDatabaseTest::SetUp();
        fs::create_directories(program);
        fs::create_directories(cache);
        fs::create_directories(share);
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            savedDataHome_ = old;
        }
        ::setenv("XDG_DATA_HOME", share.c_str(), 1);
    }
    void TearDown() override {
        if (savedDataHome_.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
        }
        ProgramDatabaseTest::TearDown();
    }
    void archiveTable(const std::string& name) {
        RunSql(db.connectionString(), "CREATE TABLE " + name + " (LIKE tbevent INCLUDING ALL)");
    }
    void event(const std::string& table, const std::string& id, const std::string& time,
               const std::string& type, const std::string& description,
               const std::optional<std::string>& extra = std::nullopt) {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        connection.exec({"INSERT INTO " + table +
                             " (event_id, event_time, event_type, description, extradata1) "
                             "VALUES ($1, $2, $3, $4, $5)",
                         {id, time, type, description, extra}});
    }
    std::string report(const std::string& a, const std::string& b, const std::string& year,
                       const std::string& month) {
        return EventReportCSV(dbConnectSettings().ConnectionString, program.string(), a, b, year,
                              month, cache.string());
    }
    // Every file below the test's folder, trash and all.
    std::vector<std::string> allFiles() {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), folder.path()).string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // A small history: April 2013 in tbevent and its archive, May 2013 and April 2014 archived.
    void history() {
        archiveTable("tbevent_201304");
        archiveTable("tbevent_201305");
        archiveTable("tbevent_201404");
        event("tbevent", "1", "2013/04/10 09:00:00", "Card Holder", "Card \"7\", shown\r\nagain",
              "caf\xE9");
        event("tbevent", "2", "2013/05/01 09:00:00", "Card Holder", "May, live");
        event("tbevent", "3", "2013/04/11 09:00:00", "Handle", "door open");
        event("tbevent_201304", "0", "2013/04/01 08:00:00", "Card Holder", "archived");
        event("tbevent_201304", "00", "2013/04/02 08:00:00", "Card Holder", "archived 2");
        event("tbevent_201305", "5", "2013/05/03 08:00:00", "Card Holder", "May, archived");
        event("tbevent_201404", "9", "2014/04/03 08:00:00", "Handle", "next year");
    }

    test::TempFolder folder;
    fs::path program = folder.path() / "program";
    fs::path cache = folder.path() / "cache";
    fs::path share = folder.path() / "share";
    std::string savedDataHome_;
};

TEST_F(EventReportTest, MonthOfOneKindIsWrittenByteExactAndMovedIntoTheCache) {
    history();
    test::WriteFile(cache / "Card Holder_201304.csv", "the report of last time");

    EXPECT_EQ(report("cardholder", "", "2013", "04"), "1setReport_success,Card Holder_201304.csv");

    EXPECT_EQ(ReadFile(cache / "Card Holder_201304.csv"),
              kHeader +
                  "\"1\",\"2013/04/10 09:00:00\",\"Card Holder\",\"Card \"\"7\"\", shown\r\n"
                  "again\",\"caf\xE9\",\"\",\"\"\r\n"
                  "\"00\",\"2013/04/02 08:00:00\",\"Card Holder\",\"archived 2\",\"\",\"\",\"\"\r\n"
                  "\"0\",\"2013/04/01 08:00:00\",\"Card Holder\",\"archived\",\"\",\"\",\"\"\r\n"
                  "\r\n");
    EXPECT_FALSE(fs::exists(program / "Card Holder_201304.csv"));
    EXPECT_EQ(allFiles(), std::vector<std::string>{"cache/Card Holder_201304.csv"})
        << "the report of last time is replaced, not kept in a trash";
}

// The same month asked again: the newer report replaces the older file of that name in the
// cache folder, with the cache folder on the program folder's file system and on another one
// (a tmpfs), and nothing is made outside the program and cache folders: not in the home folder
// (no trash), not in the working folder, not beside the report (no temporary file left).
TEST_F(EventReportTest, TheSameMonthAgainReplacesTheOlderFileAndMakesNothingOutside) {
    history();
    const fs::path home = folder.path() / "home";
    const fs::path work = folder.path() / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    const test::ScopedEnvironment environment(std::map<std::string, std::optional<std::string>>{
        {"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}});
    const fs::path wasWorking = fs::current_path();
    fs::current_path(work);
    test::TempFolder otherDevice("/dev/shm");
    const struct {
        const char* what;
        fs::path cache;
    } cases[] = {{"the cache on the program's file system", cache},
                 {"the cache on another file system", otherDevice.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat cacheFolder {
        }, programFolder{};
        ASSERT_EQ(::stat(c.cache.c_str(), &cacheFolder), 0);
        ASSERT_EQ(::stat(program.c_str(), &programFolder), 0);
        if (c.cache == otherDevice.path() && cacheFolder.st_dev == programFolder.st_dev) {
            ADD_FAILURE() << "/dev/shm is not another file system here";
            continue;
        }
        const fs::path file = c.cache / "Handle_201304.csv";
        test::WriteFile(file, "the report of last time");
        EXPECT_EQ(EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "handle",
                                 "", "2013", "04", c.cache.string()),
                  "1setReport_success,Handle_201304.csv");
        EXPECT_NE(ReadFile(file).find("door open"), std::string::npos);
        event("tbevent", "4-" + c.cache.filename().string(), "2013/04/12 09:00:00", "Handle",
              "asked again");
        EXPECT_EQ(EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "handle",
                                 "", "2013", "04", c.cache.string()),
                  "1setReport_success,Handle_201304.csv");
        EXPECT_NE(ReadFile(file).find("asked again"), std::string::npos);
        EXPECT_EQ(ReadFile(file).find("the report of last time"), std::string::npos);
        std::vector<std::string> inCache;
        for (const auto& entry : fs::directory_iterator(c.cache)) {
            inCache.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(inCache, std::vector<std::string>{"Handle_201304.csv"});
    }
    fs::current_path(wasWorking);
    EXPECT_TRUE(fs::is_empty(home)) << "a trash was made in the home folder";
    EXPECT_TRUE(fs::is_empty(work)) << "a trash was made in the working folder";
    EXPECT_TRUE(fs::is_empty(program));
    EXPECT_TRUE(fs::is_empty(share));
}

// The report holds the program's data and has a name anyone can guess: in the program folder
// and in the cache folder it is the account's own, 0600, also where a report of last time with
// another mode stood, and in the cache it is given to the web server's workers when they run
// under another account.
TEST_F(EventReportTest, TheReportIsReadableByItsOwnerOnlyAndGivenToTheWebServersWorkers) {
    history();
    test::WriteFile(program / "Handle_201304.csv", "a partial report of an earlier failure");
    fs::permissions(program / "Handle_201304.csv", fs::perms(0644));
    const struct {
        const char* what;
        std::optional<Account> reader;
        unsigned owner;
    } cases[] = {
        {"the workers run as the program's account", std::nullopt, ::geteuid()},
        {"the workers run as another account", Account{4242, 4243}, 4242},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reader && ::geteuid() != 0) {
            GTEST_SKIP() << "giving a file to another account needs root";
        }
        EXPECT_EQ(EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "handle",
                                 "", "2013", "04", cache.string(), c.reader),
                  "1setReport_success,Handle_201304.csv");
        struct stat file {};
        ASSERT_EQ(::stat((cache / "Handle_201304.csv").c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0600u);
        EXPECT_EQ(file.st_uid, c.owner);
        if (c.reader) {
            EXPECT_EQ(file.st_gid, c.reader->gid);
        }
        EXPECT_NE(ReadFile(cache / "Handle_201304.csv").find("door open"), std::string::npos);
    }
}

TEST_F(EventReportTest, SelectionsAndFileNamesFollowTheRequest) {
    history();
    const struct {
        const char *a, *b, *year, *month, *file, *ids;
    } cases[] = {
        // Year only: tbevent, then the year's archive tables in month order.
        {"cardholder", "", "2013", "", "Card Holder_2013.csv", "2,1,00,0,5"},
        // Month only: April of every year.
        {"", "", "", "04", "_yyyy04.csv", "3,1,00,0,9"},
        {"handle", "cardholder", "", "", "HandleCard Holder__all.csv", "2,3,1,00,0,5,9"},
        // A word in other letters is an event type of its own.
        {"Handle", "", "2014", "04", "Handle_201404.csv", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(report(c.a, c.b, c.year, c.month), std::string("1setReport_success,") + c.file);
        const std::string text = ReadFile(cache / c.file);
        std::string ids;
        for (std::size_t at = text.find("\r\n\""); at != std::string::npos;
             at = text.find("\r\n\"", at + 1)) {
            const std::size_t start = at + 3;
            ids += (ids.empty() ? "" : ",") + text.substr(start, text.find('"', start) - start);
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(EventReportTest, NoMatchWritesNoFile) {
    history();
    EXPECT_EQ(report("mastercard", "", "", ""), "0,");
    EXPECT_EQ(report("handle", "", "2012", ""), "0,");
    EXPECT_EQ(allFiles(), std::vector<std::string>{});
}

// The time limit counts from the request's acceptance: a report that waited its whole limit for
// the reports before it fails at once with the reason, reads nothing and writes nothing; one that
// still has time left gets only that.
TEST_F(EventReportTest, TheTimeLimitCountsFromTheAcceptance) {
    history();
    const auto now = std::chrono::steady_clock::now();
    const auto reportAccepted = [&](std::chrono::seconds ago) {
        return EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "cardholder",
                              "", "2013", "04", cache.string(), std::nullopt,
                              std::chrono::seconds(120), now - ago);
    };
    EXPECT_EQ(reportAccepted(std::chrono::seconds(121)),
              "0,The report could not start within its time limit of 120 s");
    EXPECT_EQ(allFiles(), std::vector<std::string>{});
    EXPECT_EQ(reportAccepted(std::chrono::seconds(60)),
              "1setReport_success,Card Holder_201304.csv");
}

TEST_F(EventReportTest, WordsThatWouldLeaveTheFolderAndMalformedDatesAreRefused) {
    history();
    const struct {
        const char *a, *b, *year, *month;
    } cases[] = {
        {"../x", "", "", ""},        {"", "..", "", ""},     {"a/b", "", "", ""},
        {"a\\b", "", "", ""},        {"x\r\ny", "", "", ""}, {"handle", "", "13", ""},
        {"handle", "", "2013", "4"}, {"", "", "", "Apr"},    {"", "", "2013'", "04"},
        {"", "", "20_3", ""},
    };
    for (const auto& c : cases) {
        const std::string result = report(c.a, c.b, c.year, c.month);
        EXPECT_EQ(result.substr(0, 2), "0,") << c.a << c.b << c.year << c.month;
        EXPECT_GT(result.size(), 2u) << "the reason is given";
    }
    EXPECT_EQ(report(std::string("x\0y", 3), "", "", "").substr(0, 2), "0,");
    EXPECT_EQ(allFiles(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder.path() / "x__all.csv"));
}

TEST_F(EventReportTest, ADozenMonthsOfArchiveStillReport) {
    for (int month = 1; month <= 14; ++month) {
        const std::string yyyymm = std::to_string(2012 + (month - 1) / 12) +
                                   (((month - 1) % 12 + 1) < 10 ? "0" : "") +
                                   std::to_string((month - 1) % 12 + 1);
        archiveTable("tbevent_" + yyyymm);
        event("tbevent_" + yyyymm, "m" + std::to_string(month),
              yyyymm.substr(0, 4) + "/" + yyyymm.substr(4) + "/01 00:00:00", "Handle", "");
    }
    EXPECT_EQ(report("", "", "", ""), "1setReport_success,__all.csv");
    const std::string text = ReadFile(cache / "__all.csv");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 14 + 1);
    // Month order: the oldest archive first.
    EXPECT_LT(text.find("\"m1\""), text.find("\"m14\""));
}

// The web application writes UTF-8: an event holding a character without a Latin-1 form is
// reported with "?" in its place (and logged); it spoils neither the report nor the other rows.
TEST_F(EventReportTest, ACharacterOutsideLatin1CostsOnlyItself) {
    appSettings().optEnableLog_Process = 1;
    logCounters() = {};
    archiveTable("tbevent_201304");
    event("tbevent", "1", "2013/04/10 09:00:00", "Handle", "caf\xE9");
    RunSql(db.connectionString(),
           "INSERT INTO tbevent_201304 (event_id, event_time, event_type, description) VALUES "
           "('e' || chr(8364), '2013/04/02 08:00:00', 'Handle', 'price 5' || chr(8364))");

    EXPECT_EQ(report("handle", "", "2013", "04"), "1setReport_success,Handle_201304.csv");

    EXPECT_EQ(ReadFile(cache / "Handle_201304.csv"),
              kHeader + "\"1\",\"2013/04/10 09:00:00\",\"Handle\",\"caf\xE9\",\"\",\"\",\"\"\r\n"
                        "\"e?\",\"2013/04/02 08:00:00\",\"Handle\",\"price 5?\",\"\",\"\",\"\"\r\n"
                        "\r\n");
    EXPECT_EQ(logCounters().ErrorLogCounter, 1);
}

TEST_F(EventReportTest, AFileThatCannotReachTheCacheIsAFailureAndStaysInTheFolder) {
    history();
    appSettings().optEnableLog_Process = 1;
    fs::remove_all(cache);
    const std::string result = report("handle", "", "", "");
    EXPECT_EQ(result.substr(0, 2), "2,");
    EXPECT_GT(result.size(), 2u);
    EXPECT_TRUE(fs::exists(program / "Handle__all.csv"));
}

// A device that refuses every write, as a full disk does: the report must not be answered as
// done with a file that holds nothing.
TEST_F(EventReportTest, AFullDiskIsAFailureNotAnEmptyReport) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    history();
    fs::create_symlink("/dev/full", program / "Handle__all.csv");

    const std::string result = report("handle", "", "", "");

    EXPECT_EQ(result.rfind("1setReport_success", 0), std::string::npos) << result;
    EXPECT_NE(result.find("cannot be written"), std::string::npos) << result;
    EXPECT_FALSE(fs::is_symlink(cache / "Handle__all.csv"));
    EXPECT_FALSE(fs::exists(cache / "Handle__all.csv"));
}

TEST_F(EventReportTest, ADatabaseFailureReportsTheRowsWrittenSoFar) {
    history();
    // An archive table the report cannot read.
    RunSql(db.connectionString(), "CREATE TABLE tbevent_201306 (event_id varchar(50))");
    const std::string result = report("", "", "2013", "");
    EXPECT_EQ(result.substr(0, 2), "6,") << result;
    EXPECT_NE(result.find("column"), std::string::npos) << result;
    EXPECT_TRUE(fs::exists(program / "_2013.csv"));
    EXPECT_FALSE(fs::exists(cache / "_2013.csv"));
}

// The rows come from the server in batches: a month of more events than a batch, in tbevent and
// in its archive table, is written whole, in order, each event once.
TEST_F(EventReportTest, AMonthLargerThanABatchIsWrittenWholeAndInOrder) {
    archiveTable("tbevent_201304");
    for (const char* table : {"tbevent", "tbevent_201304"}) {
        RunSql(db.connectionString(),
               std::string("INSERT INTO ") + table +
                   " (event_id, event_time, event_type, description) SELECT '" + table +
                   "-' || n, '2013/04/' || lpad((1 + n / 1000)::text, 2, '0') || ' ' || "
                   "lpad((n % 1000)::text, 6, '0'), 'Handle', 'event ' || n "
                   "FROM generate_series(0, 4500) AS n");
    }
    ASSERT_EQ(report("handle", "", "2013", "04"), "1setReport_success,Handle_201304.csv");
    const std::string text = ReadFile(cache / "Handle_201304.csv");
    std::string expected = kHeader;
    for (const char* table : {"tbevent", "tbevent_201304"}) {
        for (int n = 4500; n >= 0; --n) {
            char time[32];
            std::snprintf(time, sizeof time, "2013/04/%02d %06d", 1 + n / 1000, n % 1000);
            expected += std::string("\"") + table + "-" + std::to_string(n) + "\",\"" + time +
                        "\",\"Handle\",\"event " + std::to_string(n) + "\",\"\",\"\",\"\"\r\n";
        }
    }
    EXPECT_EQ(text.size(), expected.size() + 2);
    EXPECT_TRUE(text == expected + "\r\n") << "the report differs from the events, in order";
}

// The program's close stops a report waiting for the event table (another session holds it
// locked): the report ends at once with the close's reason, long before its time limit, and its
// statement is cancelled on the server rather than left waiting there.
TEST_F(EventReportTest, AStopCancelsTheStatementAndFailsTheReportWithItsReason) {
    history();
    PgConnection locker(db.connectionString(), test::kTestWaitLimits);
    locker.exec("BEGIN");
    locker.exec("LOCK TABLE tbevent IN ACCESS EXCLUSIVE MODE");
    const auto waiting = [&] {
        return test::StatementsWaitingForALock(db.connectionString(), "event_report");
    };
    StatementStop stop;
    std::string result;
    std::thread reporting([&] {
        result = EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "handle",
                                "", "2013", "04", cache.string(), std::nullopt,
                                std::chrono::seconds(600), std::chrono::steady_clock::now(), &stop);
    });
    for (int i = 0; i < 3000 && waiting() == "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(waiting(), "1") << "the report never waited for the event table";
    const auto stopped = std::chrono::steady_clock::now();
    stop.stop("The program closed", std::chrono::milliseconds(5000));
    reporting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(60));
    EXPECT_EQ(result, "0,The program closed");
    // Without the cancel the statement would wait on the server for as long as the lock stands.
    for (int i = 0; i < 500 && waiting() != "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(waiting(), "0") << "the statement still waits on the server";
    EXPECT_EQ(allFiles(), std::vector<std::string>{});

    // A stop that came first: nothing is read.
    EXPECT_EQ(EventReportCSV(dbConnectSettings().ConnectionString, program.string(), "handle", "",
                             "2013", "04", cache.string(), std::nullopt, std::chrono::seconds(600),
                             std::chrono::steady_clock::now(), &stop),
              "0,The program closed");
}

} // namespace
} // namespace lokmar
