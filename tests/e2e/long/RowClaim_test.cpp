// A request row is served only once the serving instance's claim on it is committed: a row the
// web application holds locked is left for later however long the lock stands, a second manager
// taking over serves it once, and every report accepted is answered even when the event table is
// locked for longer than the reports' time limit. Meanwhile checkConn is answered within 5 s.
// These tests take minutes of real time (a lock held past six minutes among them), so they run
// apart from the other e2e tests, with a limit of their own.
#include "../LockedRequest.h"
#include "../ManagerFolder.h"
#include "Catalogue.h"
#include "ProgramTables.h"
#include "WebClient.h"
#include "db/DBConnectSettings.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace lokmar {
namespace {

using namespace road;

const std::string kSetZone =
    "setHandle,123456," + kHandleId + ",Zone 9,Rack 3,rear,,00,,,,,,AAAA0001";

// Every change of a request row's stage or answer, with the role of the session that made it (each
// manager logs in as a role of its own), so a test can count claims and answers rather than
// infer them.
void AuditRequestRows(const std::string& connection) {
    test::RunSql(
        connection,
        "CREATE TABLE row_audit (n serial, id text, stage text, response text, app text);"
        "CREATE FUNCTION row_audit() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
        "BEGIN INSERT "
        "INTO row_audit (id, stage, response, app) VALUES (NEW.transaction_id, "
        "NEW.transaction_stage, NEW.transaction_response, "
        "session_user); RETURN NEW; END $$;"
        "CREATE TRIGGER row_audit AFTER UPDATE ON request_response FOR EACH ROW WHEN "
        "(OLD.transaction_stage IS DISTINCT FROM NEW.transaction_stage OR "
        "OLD.transaction_response IS DISTINCT FROM NEW.transaction_response) EXECUTE "
        "FUNCTION row_audit()");
}

std::string AuditOf(const std::string& connection, const std::string& id) {
    return test::QueryRows(connection, "SELECT stage, coalesce(response, '<null>'), app FROM "
                                       "row_audit WHERE id = '" +
                                           id + "' ORDER BY n");
}

std::size_t ZoneWrites(const sim::SimulatedHandle& handle) {
    const std::vector<std::string> frames = receivedFrames(handle);
    return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& f) {
        return f.starts_with("\x11\x02"
                             "610906");
    }));
}

// checkConn stays answered within 5 s while something is held up: asked every few seconds until
// `until` (or `done`); the answers that did not come, as text.
template <class Done>
std::string CheckConnMeanwhile(test::WebClient& client, std::chrono::steady_clock::time_point until,
                               Done done) {
    std::string missed;
    while (std::chrono::steady_clock::now() < until && !done()) {
        const auto asked = std::chrono::steady_clock::now();
        const std::string answer = client.Ask("checkConn,,", 5s);
        if (!answer.starts_with("checkConn_success,")) {
            missed += answer + " (asked " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(asked.time_since_epoch())
                              .count()) +
                      ")\n";
        }
        std::this_thread::sleep_for(3s);
    }
    return missed;
}

// A manager in a program folder of its own, with a simulated handle of the same ID, logged in as
// a role of its own (a superuser like the test's), so its sessions can be told from the other
// manager's and from the test's.
struct Manager {
    Manager(const test::TestDatabase& db, test::DroppedAtEnd& dropped, const std::string& name,
            std::map<std::string, std::string> backupSettings = {})
        : role(db.name() + "_" + name) {
        DbLogin login = db.login();
        login.userName = role;
        login.password = "pw-" + name;
        test::RunSql(db.connectionString(),
                     "CREATE ROLE " + role + " LOGIN SUPERUSER PASSWORD '" + login.password + "'");
        dropped.roles.push_back(role);
        folder = std::make_unique<RoadFolder>(std::map<std::string, std::string>{
            {"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
        WriteDbConnect(*folder, login, AdminConnectionTemplate(login));
        WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder->file("Setting.ini"));
        fs::create_directories(folder->file("Backup"));
        for (const auto& [key, value] : backupSettings) {
            WriteIniValue("General", key, value, folder->file("Backup/Setting.ini"));
        }
        handle =
            std::make_unique<sim::SimulatedHandle>(folder->dosdevices(), 7, configuredHandle());
        handle->start();
        folder->start();
    }
    ~Manager() {
        const std::optional<int> status = folder->stop();
        EXPECT_EQ(status, std::optional<int>(0)) << role;
        if (::testing::Test::HasFailure()) {
            std::cerr << "error log of " << role << ":\n" << folder->errorLog();
        }
    }

    std::string role;
    std::unique_ptr<RoadFolder> folder;
    std::unique_ptr<sim::SimulatedHandle> handle;
};

struct RowClaim : ::testing::Test {
    test::DroppedAtEnd dropped; // the managers' roles, once the database has gone
    test::TestDatabase db;
    std::unique_ptr<test::WebClient> client;

    void SetUp() override {
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        AuditRequestRows(db.connectionString());
        client = std::make_unique<test::WebClient>(db.connectionString());
    }
    void waitServed() {
        ASSERT_TRUE(waitFor(
            [&] {
                return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId;
            },
            90s))
            << "the handle was not mirrored";
    }
};

// The web application holds a setHandle row locked for longer than the 360 s after which the
// rows in hand used to be given up and served again: the row is not served while the lock
// stands, the zone reaches the handle once, and the row is answered after the lock ends.
TEST_F(RowClaim, ARowLockedPastSixMinutesIsServedOnceAfterTheLock) {
    Manager manager(db, dropped, "one");
    waitServed();
    const std::string id = "TRA-LOCKED-LONG";
    auto holder = InsertLocked(db.connectionString(), id, kSetZone);
    const auto lockedAt = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckConnMeanwhile(*client, lockedAt + 370s,
                                 [&] { return ZoneWrites(*manager.handle) > 1; }),
              "");
    EXPECT_LE(ZoneWrites(*manager.handle), 1u) << "served again while the lock stood";
    holder->exec("COMMIT");

    EXPECT_EQ(client->WaitForAnswer(id, 120s), std::optional<std::string>("setHandle_success"));
    EXPECT_EQ(ZoneWrites(*manager.handle), 1u) << "the new zone reached the handle once";
    EXPECT_EQ(manager.handle->state().fieldText(0x06), "Zone 9");
    EXPECT_EQ(AuditOf(db.connectionString(), id), "server_pending|<null>|" + manager.role +
                                                      "\nserver_response|setHandle_success|" +
                                                      manager.role + "\n");
}

// Three reports sent while another session holds tbevent locked for longer than the reports'
// time limit: each is answered setReport_... (the time limit counts from each one's acceptance,
// not from when the one before it ended), none is archived unanswered, and checkConn is
// answered meanwhile.
TEST_F(RowClaim, ReportsQueuedBehindALockedEventTableAreEachAnswered) {
    Manager manager(db, dropped, "reports", {{"ToolTimeLimit", "70"}});
    waitServed();
    PgConnection locker(db.connectionString(), test::kTestWaitLimits);
    locker.exec("BEGIN");
    locker.exec("LOCK TABLE tbevent IN ACCESS EXCLUSIVE MODE");
    std::vector<std::string> reports;
    for (const char* month : {"01", "02", "03"}) {
        reports.push_back(client->Send(std::string("setReport,cardholder,,2013,") + month));
    }
    const auto sent = std::chrono::steady_clock::now();
    const auto allAnswered = [&] {
        return std::all_of(reports.begin(), reports.end(), [&](const std::string& report) {
            const auto row = client->Find(report);
            return row && row->stage == "server_response";
        });
    };
    EXPECT_EQ(CheckConnMeanwhile(*client, sent + 200s, allAnswered), "");
    for (const std::string& report : reports) {
        const std::optional<std::string> answer = client->WaitForAnswer(report, 10s);
        ASSERT_TRUE(answer.has_value())
            << report << " was not answered: " << AuditOf(db.connectionString(), report);
        EXPECT_TRUE(answer->starts_with("setReport_fail,0,The report ")) << *answer;
        EXPECT_TRUE(answer->ends_with("time limit of 70 s")) << *answer;
    }
    locker.exec("COMMIT");
}

// Two managers on one database. The serving one meets a setHandle row that the web application
// holds locked, then its connection ends and the other takes over. The row is served once, by
// whichever serves when the lock ends: one zone write on the two handles together, one claim and
// one answer.
TEST_F(RowClaim, ATakeOverServesALockedRowOnce) {
    Manager first(db, dropped, "a");
    waitServed();
    Manager second(db, dropped, "b");
    ASSERT_TRUE(waitFor(
        [&] {
            return second.folder->errorLog().find("Another instance of the program serves") !=
                   std::string::npos;
        },
        90s))
        << "the second manager never looked at the table";
    const std::string id = "TRA-TAKE-OVER";
    auto holder = InsertLocked(db.connectionString(), id, kSetZone);
    // The first manager has ticked past the locked row a few times.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(client->Ask("checkConn,,", 5s).starts_with("checkConn_success,"));
    }
    // The session that holds the serving lock ("Lokm", "Reqs") of this database.
    const std::string servingRole =
        "SELECT a.usename FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.classid = " +
        std::to_string(0x4C6F6B6D) + " AND l.objid = " + std::to_string(0x52657173) +
        " AND l.granted AND l.database = (SELECT oid FROM pg_database WHERE datname = "
        "current_database())";
    ASSERT_EQ(test::QueryValue(db.connectionString(), servingRole), first.role);
    // The first manager's sessions end until the second one serves.
    ASSERT_TRUE(waitFor(
        [&] {
            test::QueryValue(db.connectionString(),
                             "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE usename = '" +
                                 first.role + "'");
            return test::QueryValue(db.connectionString(), servingRole) == second.role;
        },
        60s))
        << "the second manager did not take over";
    // The second manager serves once its handle is read and stored, as the first one did.
    EXPECT_TRUE(client->Ask("checkConn,,", 5s).starts_with("checkConn_success,"));
    ASSERT_TRUE(waitFor(
        [&] {
            return client->Ask("checkConn,,", 5s) == "checkConn_success,connected," + kHandleId;
        },
        90s))
        << "the second manager's handle was not mirrored";
    EXPECT_EQ(ZoneWrites(*first.handle) + ZoneWrites(*second.handle), 0u)
        << "served while the lock stood";
    holder->exec("COMMIT");

    EXPECT_EQ(client->WaitForAnswer(id, 120s), std::optional<std::string>("setHandle_success"));
    EXPECT_EQ(ZoneWrites(*first.handle) + ZoneWrites(*second.handle), 1u)
        << "zone writes: first " << ZoneWrites(*first.handle) << ", second "
        << ZoneWrites(*second.handle);
    // No late answer of the other manager follows.
    EXPECT_TRUE(waitForLinkProgress(*second.handle, 10));
    EXPECT_EQ(AuditOf(db.connectionString(), id), "server_pending|<null>|" + second.role +
                                                      "\nserver_response|setHandle_success|" +
                                                      second.role + "\n");
}

} // namespace
} // namespace lokmar
