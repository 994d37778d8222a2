// The database thread of the handle mirror against the real server: its jobs run in order on
// one kept connection, their outcomes come back on the giver's thread, a job that must wait
// for a database gone away holds the ones behind it until the database answers, and the
// thread ends cleanly with jobs still waiting.
#include "Catalogue.h"
#include "TestServer.h"
#include "core/ErrorTrap.h"
#include "db/DbWorker.h"
#include "support/GiverThread.h"
#include "support/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Handed to each worker in this file: limits of 2 s and 3 s let a statement on a dead path fail
// within the time a test can wait.
constexpr PgWaitLimits kLimits{2000ms, 3000ms};

TEST(DbWorker, JobsRunInOrderOnOneKeptConnectionAndReportOnTheGiversThread) {
    test::TestDatabase db;
    const std::string connection = db.connectionString();
    test::GiverThread giver;
    // The lambda holds `connection` by reference, so the string is declared before the worker and
    // outlives it; the same goes for the giver whose post the worker uses.
    DbWorker worker([&] { return connection; }, giver.post(), RetryBackoff(), kLimits);
    worker.enqueue([](DbSession& s) { s.connection().exec("CREATE TABLE jobs (n int, pid int)"); },
                   nullptr);
    std::vector<int> finished;
    for (int n = 1; n <= 20; ++n) {
        worker.enqueue(
            [n](DbSession& s) {
                // Each row records the server process that ran its insert. A reconnect between two
                // jobs would bring another pid, and the distinct count below would exceed 1.
                s.connection().exec(
                    {"INSERT INTO jobs VALUES ($1::int, pg_backend_pid())", {std::to_string(n)}});
            },
            [&finished, n](std::exception_ptr failure) {
                // A null exception pointer means that the job succeeded.
                EXPECT_FALSE(failure);
                finished.push_back(n);
            });
    }
    bool refused = false;
    // Queued last on purpose: as jobs run in order, its failure coming back means that the
    // outcomes of the twenty inserts have been delivered too, so one wait covers them all.
    worker.enqueue([](DbSession& s) { s.connection().exec("SELECT * FROM no_such_table"); },
                   [&](std::exception_ptr failure) { refused = failure != nullptr; });
    ASSERT_TRUE(giver.runUntil([&] { return refused; }));
    EXPECT_EQ(finished.size(), 20u);
    EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end()));
    // Sorted by n, this shows that each insert took effect exactly once; the order of running is
    // judged by `finished` above.
    EXPECT_EQ(test::QueryValue(connection, "SELECT string_agg(n::text, ',' ORDER BY n) FROM jobs"),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(test::QueryValue(connection, "SELECT count(DISTINCT pid) FROM jobs"), "1")
        << "one connection for every job, a refused statement does not drop it";
}

// The error log has one writer: what a job traps is written on the giver's thread, before the
// job's outcome is told.
TEST(DbWorker, WhatAJobTrapsIsWrittenOnTheGiversThread) {
    test::TestDatabase db;
    const std::string connection = db.connectionString();
    test::GiverThread giver;
    std::vector<std::string> written;
    // The test body is the giver: posted work runs inside `runUntil`, called on this thread, which
    // is why `written` needs no lock.
    const std::thread::id giversThread = std::this_thread::get_id();
    const TrapsCollected log(
        [&](std::string_view module, std::string_view tag, std::string_view message) {
            EXPECT_EQ(std::this_thread::get_id(), giversThread);
            written.push_back(std::string(module) + "|" + std::string(tag) + "|" +
                              std::string(message));
        });
    DbWorker worker([&] { return connection; }, giver.post(), RetryBackoff(), kLimits);
    bool finished = false;
    worker.enqueue(
        [](DbSession&) {
            TrapError("mDatabaseServer", "AutoReportToDBError", "first");
            TrapError("mDatabaseServer", "AutoReportToDBError", "second");
        },
        [&](std::exception_ptr) {
            // Checked inside the outcome handler, because after the wait the order of entries and
            // outcome could no longer be told apart.
            EXPECT_EQ(written.size(), 2u) << "the entries come before the outcome";
            finished = true;
        });
    ASSERT_TRUE(giver.runUntil([&] { return finished; }));
    EXPECT_EQ(written, (std::vector<std::string>{"mDatabaseServer|AutoReportToDBError|first",
                                                 "mDatabaseServer|AutoReportToDBError|second"}));
}

TEST(DbWorker, AJobThatWaitsForTheDatabaseHoldsTheOnesBehindItUntilItAnswers) {
    test::TestDatabase db;
    // A statement sent just before the path went dead may still run on the server: jobs that
    // wait for the database are written to run twice harmlessly.
    test::RunSql(db.connectionString(), "CREATE TABLE jobs (n int PRIMARY KEY, at serial)");
    DbLogin login = db.login();
    // Only the worker goes through the relay; `db.connectionString()` still reaches the server
    // directly, so the table can be set up and read whatever the path's state.
    test::LoopbackRelay path(std::stoi(login.port));
    login.port = std::to_string(path.port());
    const std::string connection = AdminConnectionTemplate(login);
    test::GiverThread giver;
    DbWorker worker([&] { return connection; }, giver.post(),
                    RetryBackoff(std::chrono::milliseconds(200), std::chrono::milliseconds(800)),
                    kLimits);
    const auto insert = [](int n) {
        return [n](DbSession& s) {
            // If the server ran the insert but its answer was lost, the retry meets the primary
            // key and adds nothing: n = 1 sent twice leaves one row.
            s.connection().exec({"INSERT INTO jobs (n) VALUES ($1::int) ON CONFLICT DO NOTHING",
                                 {std::to_string(n)}});
        };
    };
    std::atomic<bool> ready{false};
    // Job 0 must succeed before the cut, so that the worker already holds a working connection
    // when the path goes dead.
    worker.enqueue(insert(0), [&](std::exception_ptr f) { ready = !f; });
    ASSERT_TRUE(giver.runUntil([&] { return ready.load(); }));

    path.cut();
    int waitedReports = 0;
    std::vector<int> finished;
    worker.enqueueUntilDone(
        insert(1), [&](std::exception_ptr f) { finished.push_back(f ? -1 : 1); },
        [&](std::exception_ptr f) { waitedReports += f != nullptr; });
    // Queued without waiting for the database: had it run during the cut it would have failed and
    // recorded -2, so a final {1, 2} also proves it was held back.
    worker.enqueue(insert(2), [&](std::exception_ptr f) { finished.push_back(f ? -2 : 2); });
    ASSERT_TRUE(giver.runUntil([&] { return waitedReports == 1; }))
        << "the first failure that makes a job wait is told";
    // The condition is never true, so this just delivers posted calls for 3 s; a repeated waiting
    // report would be counted here.
    giver.runUntil([] { return false; }, 3s); // retries go on meanwhile
    EXPECT_TRUE(finished.empty()) << "nothing behind the waiting job has run";
    // The waiting job still counts as pending, together with the one behind it.
    EXPECT_EQ(worker.pending(), 2u);

    path.mend();
    ASSERT_TRUE(giver.runUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
    EXPECT_EQ(waitedReports, 1);
    // `at` is drawn from a sequence at insertion, so sorting by it gives the order of insertion. A
    // conflicting retry may leave a gap in the numbers but does not change that order.
    EXPECT_EQ(test::QueryValue(db.connectionString(),
                               "SELECT string_agg(n::text, ',' ORDER BY at) FROM jobs"),
              "0,1,2");
}

TEST(DbWorker, EndsWithJobsWaitingForADatabaseThatDoesNotAnswer) {
    test::TestDatabase db;
    DbLogin login = db.login();
    test::LoopbackRelay path(std::stoi(login.port));
    login.port = std::to_string(path.port());
    const std::string connection = AdminConnectionTemplate(login);
    // Cut before the worker exists, so no job here ever gets an answer.
    path.cut();
    test::GiverThread giver;
    std::atomic<int> tried{0};
    const auto started = Clock::now();
    {
        // The inner scope makes the worker's destructor, which joins the thread, run before the
        // elapsed time is read.
        DbWorker worker([&] { return connection; }, giver.post(), RetryBackoff(), kLimits);
        for (int n = 0; n < 50; ++n) {
            worker.enqueueUntilDone(
                [&](DbSession& s) {
                    ++tried;
                    s.connection().exec("SELECT 1");
                },
                nullptr, nullptr);
        }
        // Waits for a first job to begin, so that the worker is destroyed in the middle of its
        // attempts and not before them.
        giver.runUntil([&] { return tried.load() > 0; });
    }
    // Trying each of the 50 jobs for even 2 s would take 100 s, so staying under 60 s shows that
    // the queue was abandoned.
    EXPECT_LT(Clock::now() - started, 60s) << "the thread was joined without waiting it out";
}

} // namespace
} // namespace lokmar
