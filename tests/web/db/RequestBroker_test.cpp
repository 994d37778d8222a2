// The request broker against a real PostgreSQL: the rows it moves, the request it serves, the
// answers the web application finds and the frames it queues for the handle.
#include "Catalogue.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "WebClient.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/Ini.h"
#include "core/ManualClock.h"
#include "db/ConnectionApplicationName.h"
#include "db/DbWorker.h"
#include "db/OdbcConnectionString.h"
#include "db/SchemaAdmin.h"
#include "support/ForeignIniLock.h"
#include "support/GiverThread.h"
#include "support/TempFolder.h"
#include "web/RequestBroker.h"
#include "web/RequestText.h"
#include "web/ServingLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;
using test::RunSql;
using namespace std::chrono_literals;

const std::string kHandleId = "LMID-0000000007A";

// The program's connections carry name while the object lives.
struct NamedConnections {
    explicit NamedConnections(const std::string& name) { UseConnectionApplicationName(name); }
    ~NamedConnections() { UseConnectionApplicationName(""); }
    NamedConnections(const NamedConnections&) = delete;
    NamedConnections& operator=(const NamedConnections&) = delete;
};

struct CountingEngine : BackupEngine {
    int starts = 0;
    bool running = false;
    bool Running() override { return running; }
    bool Start() override {
        ++starts;
        running = true;
        return true;
    }
};

// The broker on its own connection, the shared words of a connected, idle handle, a queue, and
// a program folder with the backup hand-over file.
struct Broker : ::testing::Test {
    test::TestDatabase db;
    test::TempFolder folder;
    LinkWords words;
    AppSettings settings;
    CommandQueue queue;
    int jobTimerStarts = 0;
    WebReads reads{words.jobs, settings, queue, [this] { ++jobTimerStarts; }};
    test::GiverThread giver; // the window's thread, where the broker's outcomes come back
    RequestTable table;
    CountingEngine engine;
    BackupHandOver backup{folder.file("Backup/Setting.ini"),
                          engine,
                          {folder.file("www/cache"), folder.file("Data/backup_restore")}};
    testing::ManualClock clock{testing::SaturdayMorning()};
    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::string reportResult = "1setReport_success,report_201304.csv";
    // The broker's statements on a database thread of their own, as in the program; the limits
    // leave room for a loaded machine.
    DbWorker worker{[this] { return db.connectionString(); }, giver.post(), RetryBackoff(),
                    PgWaitLimits{std::chrono::seconds(10), std::chrono::seconds(60)}};
    RequestBroker broker{
        words, settings,
        RequestBrokerParts{
            queue, reads, AccessTableThrough(table, RunJobsOn(worker)), backup, clock,
            [this](const std::vector<std::string>&, std::function<void(const std::string&)> done) {
                done(reportResult);
            },
            [this](const std::string& e) { errors.push_back(e); },
            [this](const std::string& n) { notices.push_back(n); }}};
    std::unique_ptr<test::WebClient> client;

    void SetUp() override {
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        table.SetProblemLog([this](const std::string& e) { errors.push_back(e); });
        client = std::make_unique<test::WebClient>(db.connectionString());
        settings.MaxCardAddress = 54;
        settings.optCmdResponseTime1 = "100";
        words.handle.HandleField[0] = kHandleId;
        words.handle.HandleField[9] = "123456";
        words.link.HandleConnectionFlag = 1;
        words.link.UpdateHandleConnectedFlag = kStateIdle;
        std::filesystem::create_directories(folder.file("Backup"));
        std::filesystem::create_directories(folder.file("www/cache"));
        std::filesystem::create_directories(folder.file("Data/backup_restore"));
        WriteIniValue("InstantBackup", "Stage", "0", folder.file("Backup/Setting.ini"));
        WriteIniValue("InstantRestore", "Stage", "0", folder.file("Backup/Setting.ini"));
    }

    // The manual clock's time as rows are stamped, seconds added.
    static std::string At(int offsetSeconds) {
        return FormatDateText(AddSeconds(testing::SaturdayMorning(), offsetSeconds),
                              "YYYY/MM/DD HH:NN:SS");
    }

    // One tick of the broker, to its end.
    void Tick() {
        broker.DoRequest_ResponseDB();
        ASSERT_TRUE(giver.runUntil([this] { return !broker.ticking(); }));
    }

    // Serves one request: returns what the row holds afterwards, "stage|response".
    std::string Serve(const std::string& request) {
        const std::string id = client->Send(request, At(0));
        Tick();
        const auto row = client->Find(id);
        return row ? row->stage + "|" + row->response.value_or("<null>") : "<gone>";
    }
    std::string connection() { return db.connectionString(); }
};

TEST_F(Broker, AnswersEachCommandWithItsText) {
    struct Case {
        const char* request;
        const char* expected;
    };
    const Case cases[] = {
        {"checkConn", "client_request|<null>"}, // one field: never served
        {"checkConn,,", "server_response|checkConn_success,connected,LMID-0000000007A"},
        {"checkPassword,x, LMID-0000000007A ", "server_response|checkPassword_success"},
        {"checkPassword,x,LMID-0000000007B", "server_response|checkPassword_fail"},
        {"getSensorMode,x,LMID-OTHER", "server_response|getSensorMode_fail"},
        {"doorOpen,x,LMID-0000000007A", "server_response|doorOpen_fail"},
        {"checkconn,,", "server_response|checkconn_fail"}, // command words are exact
        {"setField,x,LMID-0000000007A", "client_request|<null>"},
        {"setReport,a,b,2013", "client_request|<null>"},
        {"setReport,cardholder,,2013,04", "server_response|setReport_success,report_201304.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Serve(c.request), c.expected) << c.request;
    }
    EXPECT_TRUE(queue.empty()) << "none of these reaches the handle";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Broker, CheckConnTellsPollingDisconnectedOrNothing) {
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    EXPECT_EQ(Serve("checkConn,,"), "server_response|checkConn_success,polling," + kHandleId);
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.link.HandleConnectionFlag = 0;
    EXPECT_EQ(Serve("checkConn,,"), "client_request|<null>") << "an ID held but no answer";
    words.handle.HandleField[0].clear();
    Tick(); // the row left waiting is answered now
    EXPECT_EQ(Serve("checkConn,,"), "server_response|checkConn_success,disconnected,");
}

TEST_F(Broker, PasswordCheckAndAccessWithoutHandle) {
    settings.optEnableCfgPasswordCheck = 1;
    EXPECT_EQ(Serve("checkPassword,123456," + kHandleId), "server_response|checkPassword_success");
    EXPECT_EQ(Serve("checkPassword,123456 ," + kHandleId), "server_response|checkPassword_fail");
    settings.optEnableCfgPasswordCheck = 0;
    EXPECT_EQ(Serve("checkPassword,," + kHandleId), "server_response|checkPassword_success");
    // No handle: an empty ID matches nothing, so no frame goes to nobody.
    words.handle.HandleField[0].clear();
    EXPECT_EQ(Serve("setCard,,"), "server_response|setCard_fail");
    EXPECT_EQ(Serve("checkPassword,,"), "server_response|checkPassword_fail");
    EXPECT_TRUE(queue.empty());
}

TEST_F(Broker, SetCardWritesAndReadsBackEverySlotInTurn) {
    EXPECT_EQ(Serve("setCard,x," + kHandleId + ",0BADCAFE,00000001,12345678"),
              "server_pending|<null>");
    const auto& items = queue.items();
    ASSERT_EQ(items.size(), 110u);
    EXPECT_EQ(items[0], "T0100:<11><02>4105000BADCAFE<03><0D><0A>");
    EXPECT_EQ(items[1], "T0100:<11><02>510100<03><0D><0A>");
    EXPECT_EQ(items[4], "T0100:<11><02>41050212345678<03><0D><0A>");
    EXPECT_EQ(items[6], "T0100:<11><02>410503FFFFFFFF<03><0D><0A>");
    EXPECT_EQ(items[108], "T0100:<11><02>410536FFFFFFFF<03><0D><0A>");
    EXPECT_EQ(items[109], "T0100:<11><02>510136<03><0D><0A>");
}

TEST_F(Broker, SetCardWithABadCardQueuesNothing) {
    for (const std::string cards : {",0BADCAF", ",0badcafe", ",0BADCAFE,", ",0BADCAFEE"}) {
        EXPECT_EQ(Serve("setCard,x," + kHandleId + cards), "server_response|setCard_fail") << cards;
    }
    EXPECT_TRUE(queue.empty());
    settings.MaxCardAddress = 2; // only the fields of used slots are looked at
    EXPECT_EQ(Serve("setCard,x," + kHandleId + ",0BADCAFE,,,nonsense"),
              "server_response|setCard_fail");
    EXPECT_EQ(Serve("setCard,x," + kHandleId + ",0BADCAFE,00000001,00000002,nonsense"),
              "server_pending|<null>");
    EXPECT_EQ(queue.size(), 6u);
}

TEST_F(Broker, SetHandleIsCheckedAcceptedOrRefusedAsBusy) {
    const std::string head = "setHandle,x," + kHandleId;
    const std::string twelve = head + ",Zone 1,Rack 7,front,654321,01,,,,,";
    EXPECT_EQ(Serve(head + ",Zone 1,Rack 7,front,654321,01,,,,"), "server_response|setHandle_fail")
        << "twelve fields: the job would read the missing ones as empty";
    EXPECT_EQ(Serve(head + ",Zone 1 is far too long,Rack 7,front,654321,01,,,,,"),
              "server_response|setHandle_fail");
    EXPECT_EQ(Serve(head + ",Zone<0D>,Rack 7,front,654321,01,,,,,"),
              "server_response|setHandle_fail");
    EXPECT_EQ(Serve(head + ",Zone\t1,Rack 7,front,654321,01,,,,,"),
              "server_response|setHandle_fail");
    EXPECT_EQ(Serve(twelve + ",0BADCAF"), "server_response|setHandle_fail");
    // The door-sensor code is "00", "01", empty or one holding a blank (the handle's own code is
    // kept), nothing else.
    for (const std::string door : {"02", "0", "001", "FF<03><0D><0A><11><02>9200"}) {
        EXPECT_EQ(Serve(head + ",Zone 1,Rack 7,front,654321," + door + ",,,,,"),
                  "server_response|setHandle_fail")
            << door;
    }
    EXPECT_EQ(Serve("setHandle,x,LMID-SOMEONE-ELSE,Zone 1,,,,,,,,,"),
              "server_response|setHandle_fail");
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    // The web application only sees the fail: the error log tells why.
    ASSERT_EQ(errors.size(), 10u);
    EXPECT_NE(errors[0].find("answered fail: its fields make no valid setHandle request: it has "
                             "12 fields, fewer than the 13 a setHandle request needs"),
              std::string::npos)
        << errors[0];
    // Each refusal names its field and why.
    EXPECT_NE(errors[5].find(R"(: the door sensor code "02" is neither "00" nor "01")"),
              std::string::npos)
        << errors[5];
    EXPECT_NE(errors.back().find("answered fail: the handle ID LMID-SOMEONE-ELSE is not the "
                                 "connected handle's (" +
                                 kHandleId + ")"),
              std::string::npos)
        << errors.back();

    const std::string id = client->Send(twelve + ",0BADCAFE", At(0));
    Tick();
    EXPECT_EQ(client->Find(id)->stage, "server_pending");
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Accepted);
    const WebRequestInHand accepted{id, twelve + ",0BADCAFE", kHandleId};
    EXPECT_EQ(words.jobs.Proc_setHandleRequest, accepted) << "with the handle it was checked on";
    EXPECT_EQ(jobTimerStarts, 1);

    words.jobs.Proc_setHandleFlag = WebJobState::Queued;
    EXPECT_EQ(Serve(twelve), "server_response|setHandle_fail,server_busy2");
    EXPECT_EQ(words.jobs.Proc_setHandleRequest, accepted);
    EXPECT_EQ(errors.size(), 10u) << "a busy answer says why itself";

    // As many user cards as the request carries (the job takes those up to MaxCardAddress),
    // and a door code holding a blank (the job keeps the handle's own).
    std::string sixtyUserCards;
    for (int card = 0; card < 60; ++card) {
        sixtyUserCards += ",0BADCAFE";
    }
    for (const std::string& request :
         {twelve + sixtyUserCards, head + ",Zone 1,Rack 7,front,654321, 01,,,,,"}) {
        words.jobs.Proc_setHandleFlag = WebJobState::Idle;
        EXPECT_EQ(Serve(request), "server_pending|<null>") << request.substr(0, 80);
    }
}

// An id holding a comma or a control character could pass for another row: the row is answered
// fail by its own whole id and nothing of it is carried out; the row its id imitates stays as it
// was.
TEST_F(Broker, AnIdWithACommaOrAControlCharacterIsAnsweredFailAndNothingElse) {
    RunSql(connection(), "INSERT INTO request_response (transaction_id, transaction_time, "
                         "transaction_request, transaction_stage) VALUES ('VICTIM-1', '" +
                             At(0) + "', 'setCard,x,y', 'server_pending')");
    const std::string sound = "setHandle,123456," + kHandleId + ",Zone 9,Rack 3,rear,,,,,,,";
    const std::pair<std::string, std::string> rows[] = {
        {"VICTIM-1,x",
         "setHandle,123456," + kHandleId + ",Zone 9,Rack 3,rear,,FF<03><0D><0A><11><02>9200,,,,,"},
        {"VICTIM-1,", sound},
        {"VICTIM-1,y", "setBackup,nightly,"},
        {"VICTIM-1,z", "setCard,x," + kHandleId + ",0BADCAFE"},
        {"VICTIM-1\r\n", sound},
        {"VICTIM-1\t", "checkConn,,"},
        {std::string("VICTIM-1\x01", 9), sound},
        {"VICTIM-1\x7F", sound},
    };
    for (const auto& [id, request] : rows) {
        PgConnection(connection(), test::kTestWaitLimits)
            .exec({"INSERT INTO request_response (transaction_id, transaction_time, "
                   "transaction_request, transaction_stage) VALUES ($1, $2, $3, 'client_request')",
                   {id, At(0), request}});
        Tick();
        const auto found = client->Find(id);
        ASSERT_TRUE(found.has_value()) << id;
        const std::string cmd = request.substr(0, request.find(','));
        EXPECT_EQ(found->stage + "|" + found->response.value_or("<null>"),
                  "server_response|" + cmd + "_fail")
            << id;
    }
    EXPECT_EQ(QueryRows(connection(), "SELECT transaction_stage, coalesce(transaction_response, "
                                      "'<null>') FROM request_response WHERE transaction_id = "
                                      "'VICTIM-1'"),
              "server_pending|<null>\n");
    EXPECT_TRUE(queue.empty()) << queue.items().front();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 0);
    EXPECT_EQ(engine.starts, 0);
    ASSERT_EQ(errors.size(), std::size(rows));
    EXPECT_NE(errors[4].find("VICTIM-1<0D><0A> holds a comma or a control character"),
              std::string::npos)
        << errors[4];
}

TEST_F(Broker, ReadsAreAnsweredWhenTheReplyArrives) {
    const std::string sensor = client->Send("getSensorMode,x," + kHandleId, At(0));
    Tick();
    const std::string card = client->Send("getPresentedCard,x," + kHandleId, At(1));
    Tick();
    EXPECT_EQ(queue.items(), (std::deque<std::string>{"T0500:<11><02>1500<03><0D><0A>",
                                                      "T0500:<11><02>8100<03><0D><0A>"}));
    EXPECT_EQ(client->Find(sensor)->stage, "server_pending");
    EXPECT_EQ(client->Find(card)->stage, "server_pending");
    Tick();
    EXPECT_EQ(client->Find(sensor)->stage, "server_pending") << "no reply yet";

    // The reply parser stores the value and moves the flag to 6.
    words.handle.SensorMode = "01";
    words.jobs.Proc_getSensorModeFlag = WebJobState::Finished;
    Tick();
    EXPECT_EQ(client->Find(sensor)->response, "getSensorMode_success,01");
    EXPECT_EQ(words.jobs.Proc_getSensorModeFlag, WebJobState::Idle);
    EXPECT_EQ(client->Find(card)->stage, "server_pending");

    // A new port scan drops the read in flight: the row is told.
    words.jobs.Proc_getPresentedCardFlag = WebJobState::Idle;
    Tick();
    EXPECT_EQ(client->Find(card)->response, "getPresentedCard_fail");
}

// A request is carried out only once its claim is committed. A row another session holds locked
// is not served, however many ticks pass, and the rows behind it are; once the lock ends the row
// is claimed and served once. A row changed since it was read is not served as it was read.
TEST_F(Broker, ALockedRowIsLeftForALaterTickAndServedOnceWhenFree) {
    const std::string sensor = client->Send("getSensorMode,x," + kHandleId, At(0));
    PgConnection holder(connection(), test::kTestWaitLimits);
    holder.exec("BEGIN");
    holder.exec({"SELECT 1 FROM request_response WHERE transaction_id = $1 FOR UPDATE", {sensor}});
    std::vector<std::string> checks;
    for (int tick = 0; tick < 4; ++tick) {
        checks.push_back(client->Send("checkConn,,", At(1 + tick)));
        Tick();
    }
    for (const std::string& check : checks) {
        EXPECT_EQ(client->Find(check)->stage, "server_response") << "held up behind the lock";
    }
    EXPECT_TRUE(queue.items().empty()) << "served while locked";
    EXPECT_EQ(client->Find(sensor)->stage, "client_request");
    EXPECT_EQ(words.jobs.Proc_getSensorModeFlag, WebJobState::Idle);
    holder.exec("COMMIT");
    Tick();
    Tick();
    EXPECT_EQ(client->Find(sensor)->stage, "server_pending");
    EXPECT_EQ(queue.items(), (std::deque<std::string>{"T0500:<11><02>1500<03><0D><0A>"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Nothing accepted is archived without its answer: a row claimed "server_pending" stays in
// request_response past the stale time until its answer is written, and then moves with it. A
// pending row this instance did not accept is archived as before.
TEST_F(Broker, AnAcceptedRowIsArchivedOnlyWithItsAnswer) {
    const std::string sensor = client->Send("getSensorMode,x," + kHandleId, At(-175));
    const std::string unclaimed = client->Send("setField,x,y", At(-175));
    RunSql(connection(), "UPDATE request_response SET transaction_stage = 'server_pending' WHERE "
                         "transaction_id = '" +
                             unclaimed + "'");
    Tick();
    ASSERT_EQ(client->Find(sensor)->stage, "server_pending");
    clock.AdvanceSeconds(30);
    Tick();
    Tick();
    EXPECT_TRUE(client->Find(unclaimed)->archived) << "a row this instance did not accept";
    const auto row = client->Find(sensor);
    EXPECT_FALSE(row->archived) << "archived before its answer";
    EXPECT_EQ(row->stage, "server_pending");
    words.handle.SensorMode = "01";
    words.jobs.Proc_getSensorModeFlag = WebJobState::Finished;
    Tick();
    const auto answered = client->Find(sensor);
    EXPECT_TRUE(answered->archived);
    EXPECT_EQ(answered->response, "getSensorMode_success,01");
}

// The close: the rows accepted and still waiting for the handle are answered fail, the reason in
// the log, and the answers are written before the broker goes; a read whose reply came already
// is answered with its value.
TEST_F(Broker, TheCloseAnswersTheRowsStillWaitingForTheHandle) {
    const std::string sensor = client->Send("getSensorMode,x," + kHandleId, At(0));
    Tick();
    const std::string card = client->Send("getPresentedCard,x," + kHandleId, At(1));
    Tick();
    const std::string cards = client->Send("setCard,x," + kHandleId + ",11111111", At(2));
    Tick();
    for (const std::string& id : {sensor, card, cards}) {
        ASSERT_EQ(client->Find(id)->stage, "server_pending") << id;
    }
    words.handle.SensorMode = "01";
    words.jobs.Proc_getSensorModeFlag = WebJobState::Finished;
    errors.clear();

    broker.FailAcceptedRows("The program closed");
    broker.WriteAnswersDue();
    ASSERT_TRUE(giver.runUntil([this] { return !broker.holdsRows(); }));

    EXPECT_EQ(client->Find(sensor)->response, "getSensorMode_success,01");
    EXPECT_EQ(client->Find(card)->response, "getPresentedCard_fail");
    EXPECT_EQ(client->Find(cards)->response, "setCard_fail");
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& error : errors) {
        EXPECT_NE(error.find("answered fail: The program closed"), std::string::npos) << error;
    }
}

// A finished read's answer is kept across an outage that strikes before it is written: here the
// broker's connection is gone when the tick that takes the answer begins.
TEST_F(Broker, AFinishedReadsAnswerOutlivesAnOutageBeforeItIsWritten) {
    const std::string sensor = client->Send("getSensorMode,x," + kHandleId, At(0));
    Tick();
    ASSERT_EQ(client->Find(sensor)->stage, "server_pending");
    words.handle.SensorMode = "01";
    words.jobs.Proc_getSensorModeFlag = WebJobState::Finished;
    RunSql(connection(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                         "current_database() AND pid <> pg_backend_pid() AND application_name "
                         "= '' AND backend_type = 'client backend'");
    client = std::make_unique<test::WebClient>(db.connectionString());
    Tick();
    ASSERT_EQ(errors.size(), 1u) << "the tick met the outage";
    for (int tick = 0; tick < 150 && !client->Find(sensor)->response; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Tick();
    }
    EXPECT_EQ(client->Find(sensor)->response, "getSensorMode_success,01");
}

TEST_F(Broker, SetReportSucceedsOnlyOnItsWholeSuccessText) {
    reportResult = "12,Error : disk full";
    EXPECT_EQ(Serve("setReport,cardholder,,2013,04"),
              "server_response|setReport_fail,12,Error : disk full");
}

TEST_F(Broker, RequestsAreServedOldestFirstOnePerTick) {
    const std::string later = client->Send("checkConn,,", At(5));
    const std::string short1 = client->Send("checkConn", At(-10)); // never the head
    const std::string first = client->Send("checkPassword,x," + kHandleId, At(1));
    Tick();
    EXPECT_EQ(client->Find(first)->stage, "server_response");
    EXPECT_EQ(client->Find(later)->stage, "client_request");
    Tick();
    EXPECT_EQ(client->Find(later)->stage, "server_response");
    EXPECT_EQ(client->Find(short1)->stage, "client_request");
}

TEST_F(Broker, ARequestLeftUnansweredDoesNotHoldUpTheNext) {
    const std::string field = client->Send("setField,x," + kHandleId, At(0));
    const std::string check = client->Send("checkConn,,", At(1));
    Tick();
    Tick();
    EXPECT_EQ(client->Find(field)->stage, "client_request");
    EXPECT_EQ(client->Find(check)->stage, "server_response");
}

TEST_F(Broker, FinishedAndStaleRowsMoveToTheHistoryUnchanged) {
    const std::string received = client->Send("checkConn,,", At(0));
    RunSql(connection(), "UPDATE request_response SET transaction_stage = 'client_received', "
                         "transaction_response = 'done' WHERE transaction_id = '" +
                             received + "'");
    const std::string old = client->Send("checkConn,,", At(-200));
    const std::string pending = client->Send("setField,x,y", At(-181));
    RunSql(connection(), "UPDATE request_response SET transaction_stage = 'server_pending' WHERE "
                         "transaction_id = '" +
                             pending + "'");
    const std::string fresh = client->Send("setField,x," + kHandleId, At(-179));
    RunSql(connection(), "INSERT INTO request_response (transaction_id, transaction_request, "
                         "transaction_stage) VALUES ('no-time', 'checkConn', 'client_request')");
    Tick();

    EXPECT_EQ(QueryRows(connection(), "SELECT transaction_id FROM request_response"), fresh + "\n");
    const std::string history =
        QueryRows(connection(), "SELECT transaction_id, transaction_time, transaction_request, "
                                "transaction_response, transaction_stage, transaction_from FROM "
                                "transaction_history ORDER BY transaction_time NULLS FIRST");
    EXPECT_EQ(history, "no-time|<null>|checkConn|<null>|client_request|<null>\n" + old + "|" +
                           At(-200) + "|checkConn,,|checkConn_success,connected," + kHandleId +
                           "|server_response|webclient\n" + pending + "|" + At(-181) +
                           "|setField,x,y|<null>|server_pending|webclient\n" + received + "|" +
                           At(0) + "|checkConn,,|done|client_received|webclient\n")
        << "the 200 seconds old request is served, then archived in the same tick";
}

// Rows no request of the web application should be able to hold the broker with: an answer
// longer than its column, characters without a Latin-1 form in a request or an id, an answer
// and a move the database refuses. Each is answered or passed over and logged; the request
// behind them is served and the stale rows are archived.
TEST_F(Broker, NoRowHoldsUpServingOrArchiving) {
    const std::string insert = "INSERT INTO request_response (transaction_id, transaction_time, "
                               "transaction_request, transaction_response, transaction_stage) "
                               "VALUES ";
    const std::string longCommand(996, 'X');
    RunSql(connection(), insert + "('long', '" + At(-5) + "', '" + longCommand +
                             ",a,b', NULL, 'client_request'), "
                             "('euro-request', '" +
                             At(-4) +
                             "', 'checkConn,' || chr(8364) || ',x', NULL, 'client_request'), "
                             "('euro-' || chr(8364), '" +
                             At(-3) + "', 'checkPassword,x," + kHandleId +
                             "', NULL, 'client_request'), "
                             "('refused', '" +
                             At(-2) + "', 'checkPassword,x," + kHandleId +
                             "', NULL, 'client_request'), "
                             "('stale-' || chr(8364), '" +
                             At(-400) +
                             "', 'getSensorMode,x,y', 'answer ' || chr(8364), 'server_pending'), "
                             "('stale-plain', '" +
                             At(-300) +
                             "', 'checkConn,,', 'done', 'client_received'), "
                             "('stuck', '" +
                             At(-500) + "', 'checkConn,,', NULL, 'server_pending')");
    // The database refuses the answer of one row and the archiving of another.
    RunSql(connection(),
           "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
           "EXCEPTION 'refused row %', NEW.transaction_id; END $$;"
           "CREATE TRIGGER no_answer BEFORE UPDATE ON request_response FOR EACH ROW WHEN "
           "(NEW.transaction_id = 'refused') EXECUTE FUNCTION refuse();"
           "CREATE TRIGGER no_archive BEFORE INSERT ON transaction_history FOR EACH ROW WHEN "
           "(NEW.transaction_id = 'stuck') EXECUTE FUNCTION refuse()");
    const std::string check = client->Send("checkConn,,", At(0));

    for (int tick = 0; tick < 8; ++tick) {
        Tick();
    }

    EXPECT_EQ(client->Find(check)->response,
              std::optional<std::string>("checkConn_success,connected," + kHandleId));
    const std::string longAnswer = QueryValue(
        connection(), "SELECT transaction_response FROM request_response WHERE transaction_id = "
                      "'long' AND transaction_stage = 'server_response'");
    ASSERT_EQ(longAnswer.size(), 1000u);
    EXPECT_EQ(longAnswer.substr(0, 900), longCommand.substr(0, 900));
    EXPECT_EQ(longAnswer.substr(longAnswer.size() - 8), "XXX_fail") << "the outcome is kept";
    EXPECT_EQ(QueryRows(connection(),
                        "SELECT transaction_response, transaction_stage FROM request_response "
                        "WHERE transaction_id IN ('euro-request', 'euro-' || chr(8364), "
                        "'refused') ORDER BY transaction_time"),
              "checkConn_fail|server_response\ncheckPassword_fail|server_response\n"
              "<null>|client_request\n");
    EXPECT_EQ(QueryRows(connection(), "SELECT transaction_id = 'stale-' || chr(8364), "
                                      "transaction_response = 'answer ' || chr(8364) FROM "
                                      "transaction_history WHERE transaction_id <> 'stale-plain'"),
              "t|t\n")
        << "a stale row moves with every character it holds";
    EXPECT_EQ(QueryValue(connection(),
                         "SELECT count(*) FROM transaction_history WHERE transaction_id = "
                         "'stale-plain'"),
              "1");
    EXPECT_EQ(QueryValue(connection(),
                         "SELECT transaction_stage FROM request_response WHERE transaction_id = "
                         "'stuck'"),
              "server_pending");
    const auto logged = [&](const std::string& text) {
        return std::count_if(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(logged("transaction_id=euro-?"), 1);
    EXPECT_EQ(logged("transaction_id=stuck"), 1) << "logged once, not at every tick";
    EXPECT_EQ(logged("refused row refused"), 1) << "a refused answer is passed over";
    EXPECT_EQ(logged("transaction_id=euro-request"), 1);
    EXPECT_EQ(errors.size(), 4u) << "nothing else is logged";
}

TEST_F(Broker, AnIdAlreadyArchivedIsRemovedOnePerTick) {
    for (const char* id : {"dup-1", "dup-2"}) {
        RunSql(connection(), std::string("INSERT INTO transaction_history (transaction_id, "
                                         "transaction_stage) VALUES ('") +
                                 id + "', 'old')");
        RunSql(connection(), std::string("INSERT INTO request_response (transaction_id, "
                                         "transaction_time, transaction_stage) VALUES ('") +
                                 id + "', '" + At(0) + "', 'client_received')");
    }
    const std::string other = client->Send("checkConn,,", At(0));
    RunSql(connection(), "UPDATE request_response SET transaction_stage = 'client_received' "
                         "WHERE transaction_id = '" +
                             other + "'");
    Tick();
    EXPECT_EQ(QueryRows(connection(), "SELECT transaction_id FROM request_response"), "dup-2\n");
    EXPECT_EQ(QueryValue(connection(), "SELECT count(*) FROM transaction_history"), "3")
        << "a reused id holds up no other row";
    Tick();
    EXPECT_EQ(QueryValue(connection(), "SELECT count(*) FROM request_response"), "0");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Broker, KeepsOneConnectionAndLogsInAgainAfterItBreaks) {
    Tick();
    Tick();
    const auto sessions = [&] {
        return QueryValue(connection(), "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                        "current_database() AND pid <> pg_backend_pid()");
    };
    // The test client's connection and the broker's.
    EXPECT_EQ(sessions(), "2");
    RunSql(connection(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                         "current_database() AND pid <> pg_backend_pid() AND application_name "
                         "= '' AND backend_type = 'client backend'");
    client = std::make_unique<test::WebClient>(db.connectionString());
    const std::string id = client->Send("checkConn,,", At(0));
    Tick();
    ASSERT_EQ(errors.size(), 1u) << "the broken connection fails one tick";
    EXPECT_NE(errors[0].find(", SQL="), std::string::npos) << errors[0];
    // The log-in again waits for the database thread's back-off, and
    // the ticks refused meanwhile log nothing.
    for (int tick = 0; tick < 150 && client->Find(id)->stage != "server_response"; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Tick();
    }
    EXPECT_EQ(client->Find(id)->stage, "server_response");
    EXPECT_EQ(errors.size(), 1u);
}

// A backup accepted while the engine holds the hand-over file's lock is claimed and handed over
// at the first tick that finds the lock free; a second backup waits its turn meanwhile.
TEST_F(Broker, AnAcceptedBackupIsHandedOverOnceTheEnginesLockIsFree) {
    const std::string ini = folder.file("Backup/Setting.ini");
    std::string id;
    std::string second;
    {
        test::ForeignIniLock engineHolds(ini, std::chrono::seconds(30));
        id = client->Send("setBackup,nightly,", At(0));
        Tick();
        EXPECT_EQ(client->Find(id)->stage, "server_pending");
        EXPECT_EQ(ReadIniText("InstantBackup", "Stage", ini), "0");
        EXPECT_EQ(words.jobs.Proc_setBackupFlag, 0);
        second = client->Send("setBackup,again,", At(1));
        Tick();
        EXPECT_EQ(client->Find(second)->stage, "client_request") << "one backup at a time";
        EXPECT_EQ(engine.starts, 0);
        ASSERT_TRUE(engineHolds.Release());
    }
    Tick();
    EXPECT_EQ(ReadIniText("InstantBackup", "Stage", ini), "1");
    EXPECT_EQ(words.jobs.Proc_setBackupRequest, (WebRequestInHand{id, "nightly"}));
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 1);
    EXPECT_EQ(engine.starts, 1);
    EXPECT_EQ(client->Find(second)->stage, "client_request");
    EXPECT_EQ(client->Find(id)->stage, "server_pending") << "answered once the engine is done";
}

TEST_F(Broker, BackupIsHandedToTheEngineOnce) {
    const std::string ini = folder.file("Backup/Setting.ini");
    const std::string id = client->Send("setBackup,nightly,", At(0));
    Tick();
    EXPECT_EQ(client->Find(id)->stage, "server_pending");
    EXPECT_EQ(ReadIniText("InstantBackup", "Stage", ini), "1");
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 1);
    EXPECT_EQ(words.jobs.Proc_setBackupRequest, (WebRequestInHand{id, "nightly"}));
    EXPECT_EQ(engine.starts, 1);
    const std::string second = client->Send("setBackup,again,", At(1));
    Tick();
    Tick();
    EXPECT_EQ(client->Find(second)->stage, "client_request") << "one backup at a time";
    EXPECT_EQ(engine.starts, 1) << "the engine is started once per request";
}

// A backup or restore that waits for the one before it (an engine that hangs, say) is passed
// over: the requests behind it are served in the same tick, and it gets its turn later.
TEST_F(Broker, ARequestWaitingForTheEngineDoesNotHoldUpTheRowsBehindIt) {
    const std::string ini = folder.file("Backup/Setting.ini");
    const std::string first = client->Send("setBackup,nightly,", At(0));
    Tick();
    ASSERT_EQ(client->Find(first)->stage, "server_pending");
    test::WriteFile(folder.file("www/cache/good.dump"), "x");
    const std::string backup = client->Send("setBackup,again,", At(1));
    const std::string restore = client->Send("setRestore,good.dump,", At(2));
    WriteIniValue("InstantRestore", "Stage", "1", ini); // the engine still restores as well
    const std::string check = client->Send("checkConn,,", At(3));

    Tick();
    EXPECT_EQ(client->Find(check)->stage, "server_response");
    EXPECT_EQ(client->Find(backup)->stage, "client_request");
    EXPECT_EQ(client->Find(restore)->stage, "client_request");

    // The engine has finished both: the waiting rows are served in their order.
    words.jobs.Proc_setBackupFlag = 0;
    WriteIniValue("InstantBackup", "Stage", "0", ini);
    WriteIniValue("InstantRestore", "Stage", "0", ini);
    Tick();
    EXPECT_EQ(client->Find(backup)->stage, "server_pending");
    EXPECT_EQ(client->Find(restore)->stage, "client_request");
    Tick();
    EXPECT_EQ(client->Find(restore)->stage, "server_pending");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Broker, RestoreTakesOnlyAFileOfTheAllowedFolders) {
    const std::string ini = folder.file("Backup/Setting.ini");
    test::WriteFile(folder.file("outside.dump"), "x");
    test::WriteFile(folder.file("www/cache/good.dump"), "x");
    std::filesystem::create_symlink(folder.file("outside.dump"),
                                    folder.file("www/cache/link.dump"));
    for (const std::string& file :
         {folder.file("outside.dump"), folder.file("www/cache/../outside.dump"),
          folder.file("www/cache/link.dump"), folder.file("www/cache"),
          folder.file("www/cache/missing.dump"), std::string("link.dump")}) {
        EXPECT_EQ(Serve("setRestore," + file + ","), "server_response|setRestore_fail") << file;
    }
    EXPECT_EQ(engine.starts, 0);
    const std::string id = client->Send("setRestore,good.dump,", At(0));
    Tick();
    EXPECT_EQ(client->Find(id)->stage, "server_pending");
    const std::string real = std::filesystem::canonical(folder.file("www/cache/good.dump"));
    EXPECT_EQ(ReadIniText("InstantRestore", "File", ini), real);
    EXPECT_EQ(ReadIniText("InstantRestore", "Stage", ini), "1");
    EXPECT_EQ(words.jobs.Proc_setRestoreRequest, (WebRequestInHand{id, real}));
    EXPECT_EQ(engine.starts, 1);
}

// The web application marks rows received while the broker moves them: every request is
// answered once and ends in the history once.
TEST_F(Broker, AConcurrentClientLosesNothing) {
    constexpr int kRequests = 1000;
    std::atomic<bool> done{false};
    std::vector<std::string> ids;
    std::thread webApplication([&] {
        test::WebClient web(db.connectionString());
        for (int i = 0; i < kRequests; ++i) {
            ids.push_back(web.Send("checkConn,,", At(0)));
        }
        std::size_t next = 0;
        while (next < ids.size()) {
            const auto row = web.Find(ids[next]);
            if (row && row->stage == "server_response") {
                web.MarkReceived(ids[next]);
                ++next;
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        done = true;
    });
    while (!done) {
        Tick();
    }
    webApplication.join();
    Tick();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(QueryValue(connection(), "SELECT count(*) FROM request_response"), "0");
    EXPECT_EQ(QueryRows(connection(), "SELECT count(*), count(DISTINCT transaction_id), "
                                      "min(transaction_stage), max(transaction_response) FROM "
                                      "transaction_history"),
              "1000|1000|client_received|checkConn_success,connected," + kHandleId + "\n");
}

// In the program the broker's statements run on a database thread: a tick gives them away and
// returns whatever the database does, the ticks due meanwhile are skipped rather than piled up,
// and the request is answered once the database lets the statements through.
TEST_F(Broker, OnADatabaseThreadATickNeverWaitsForTheDatabase) {
    const std::string id = client->Send("checkConn,,", At(0));
    PgConnection locker(db.connectionString(), test::kTestWaitLimits);
    locker.exec("BEGIN");
    locker.exec("LOCK TABLE request_response IN ACCESS EXCLUSIVE MODE");

    broker.DoRequest_ResponseDB();
    EXPECT_TRUE(broker.ticking());
    const auto waitingOnTheLock = [&] {
        return test::StatementsWaitingForALock(connection()) == "1";
    };
    ASSERT_TRUE(giver.runUntil(waitingOnTheLock))
        << "the tick's statement never reached the server";
    for (int tick = 0; tick < 5; ++tick) {
        broker.DoRequest_ResponseDB();
    }
    EXPECT_EQ(worker.pending(), 1u) << "ticks due while one waits are skipped";

    locker.exec("COMMIT");
    ASSERT_TRUE(giver.runUntil([&] { return !broker.ticking(); }));
    EXPECT_EQ(client->Find(id)->response.value_or("<null>"),
              "checkConn_success,connected," + kHandleId);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Two program instances on one database: only the one holding the serving lock serves; the
// other says so once, serves nothing while the first runs, and takes over once it has ended.
TEST_F(Broker, OneInstanceServesADatabaseAndAnotherTakesOverWhenItEnds) {
    struct Instance {
        std::string applicationName;
        RequestTable table;
        DbWorker worker;
        RequestBroker broker;
        std::vector<std::string> notices;
        Instance(Broker& test, const std::string& programFolder)
            : applicationName(ProgramApplicationName(programFolder)),
              worker{[&test] { return test.db.connectionString(); }, test.giver.post(),
                     RetryBackoff(),
                     PgWaitLimits{std::chrono::seconds(10), std::chrono::seconds(60)}},
              broker{test.words, test.settings,
                     RequestBrokerParts{test.queue,
                                        test.reads,
                                        AccessTableThrough(table, RunJobsOn(worker)),
                                        test.backup,
                                        test.clock,
                                        {},
                                        [&test](const std::string& e) { test.errors.push_back(e); },
                                        [this](const std::string& n) { notices.push_back(n); }}} {}
        // Two program folders in one test process: the name in use when the tick's connection
        // is made is this instance's, as it would be in a process of its own.
        bool tick(test::GiverThread& giver) {
            const NamedConnections named(applicationName);
            broker.DoRequest_ResponseDB();
            return giver.runUntil([this] { return !broker.ticking(); });
        }
    };
    auto first = std::make_unique<Instance>(*this, "/opt/first/LokmarUtilities");
    Instance second(*this, "/opt/second/LokmarUtilities");
    ASSERT_TRUE(first->tick(giver));
    const std::string id = client->Send("checkConn,,", At(0));
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(second.tick(giver));
    }
    EXPECT_EQ(client->Find(id)->stage, "client_request") << "the second instance serves none";
    ASSERT_EQ(second.notices.size(), 1u) << "said once";
    EXPECT_EQ(second.notices[0].rfind("Another instance of the program serves the web requests "
                                      "of this database",
                                      0),
              0u)
        << second.notices[0];
    EXPECT_NE(second.notices[0].find("application name \"" + first->applicationName + "\""),
              std::string::npos)
        << second.notices[0];
    ASSERT_TRUE(first->tick(giver));
    EXPECT_EQ(client->Find(id)->stage, "server_response");
    EXPECT_TRUE(first->notices.empty()) << "the serving instance has nothing to say";

    first.reset(); // its connection ends with it
    const std::string next = client->Send("checkConn,,", At(1));
    for (int tick = 0; tick < 100 && client->Find(next)->stage == "client_request"; ++tick) {
        ASSERT_TRUE(second.tick(giver));
    }
    EXPECT_EQ(client->Find(next)->stage, "server_response") << "the second instance took over";
    ASSERT_EQ(second.notices.size(), 2u);
    EXPECT_NE(second.notices[1].find("now serves"), std::string::npos) << second.notices[1];
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The web application logs in with the program's role, so any of its sessions can take the
// serving lock. While one that is not the program holds it, no instance serves, and the notice
// names that session instead of claiming another instance; once it lets go, this one serves.
TEST_F(Broker, ASessionThatIsNotTheProgramHoldingTheServingLockIsNamedAsSuch) {
    auto params = PgParamsFromConnectionString(connection());
    ASSERT_TRUE(params);
    params->emplace_back("application_name", "web application");
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : *params) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<PGconn, decltype(&PQfinish)> foreign(
        PQconnectdbParams(keywords.data(), values.data(), 0), &PQfinish);
    ASSERT_EQ(PQstatus(foreign.get()), CONNECTION_OK) << PQerrorMessage(foreign.get());
    const std::string lock = "SELECT pg_advisory_lock(" + std::to_string(kServingLockClass) + ", " +
                             std::to_string(kServingLockObject) + ")";
    std::unique_ptr<PGresult, decltype(&PQclear)> locked(PQexec(foreign.get(), lock.c_str()),
                                                         &PQclear);
    ASSERT_EQ(PQresultStatus(locked.get()), PGRES_TUPLES_OK) << PQerrorMessage(foreign.get());
    const std::string pid = std::to_string(PQbackendPID(foreign.get()));
    const std::string address =
        QueryValue(connection(), "SELECT CASE WHEN client_port = -1 THEN 'local socket' ELSE "
                                 "host(client_addr) END FROM pg_stat_activity WHERE pid = " +
                                     pid);

    const std::string ownName = ProgramApplicationName(folder.path().string());
    // The broker's sessions, not the one asking (the test's connections are named too).
    const std::string brokerSessions =
        "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
        "application_name = " +
        PgConnection(connection(), test::kTestWaitLimits).quoteLiteral(ownName);
    const NamedConnections named(ownName);
    const std::string id = client->Send("checkConn,,", At(0));
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    EXPECT_EQ(client->Find(id)->stage, "client_request") << "nothing is served meanwhile";
    EXPECT_EQ(QueryValue(connection(), brokerSessions), "1")
        << "the broker's session carries the name of its program folder";
    ASSERT_EQ(notices.size(), 1u) << "said once";
    EXPECT_EQ(notices[0],
              "A session that is not an instance of the program holds the serving lock of this "
              "database; this instance serves no web request while it does. That session: (pid " +
                  pid + ", application name \"web application\", client address " + address + ")");
    EXPECT_EQ(notices[0].find("Another instance"), std::string::npos);

    foreign.reset();
    for (int tick = 0; tick < 100 && client->Find(id)->stage == "client_request"; ++tick) {
        Tick();
    }
    EXPECT_EQ(client->Find(id)->stage, "server_response");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].find("now serves"), std::string::npos) << notices[1];
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The name fits the server's 63 bytes and still tells two folders apart.
TEST(ProgramApplicationName, NamesTheFolderWithinTheServersLimit) {
    EXPECT_EQ(ProgramApplicationName("/opt/lokmar"), "LokmarUtilities /opt/lokmar");
    const std::string deep = "/srv/" + std::string(80, 'x') + "/site-one/LokmarUtilities";
    const std::string other = "/srv/" + std::string(79, 'x') + "y/site-one/LokmarUtilities";
    const std::string accented = "/opt/M\xFCller";
    for (const std::string& folder : {deep, other, accented}) {
        const std::string name = ProgramApplicationName(folder);
        EXPECT_LE(name.size(), 63u) << name;
        EXPECT_EQ(name.rfind("LokmarUtilities ", 0), 0u) << name;
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return c >= 0x20 && c <= 0x7E;
        })) << name;
    }
    EXPECT_NE(ProgramApplicationName(deep).find("/site-one/LokmarUtilities #"), std::string::npos)
        << ProgramApplicationName(deep);
    EXPECT_NE(ProgramApplicationName(deep), ProgramApplicationName(other));
    EXPECT_NE(ProgramApplicationName(accented), ProgramApplicationName("/opt/M?ller"));
}

TEST(RequestText, CutoffAndFields) {
    EXPECT_EQ(GetRequestTimeoutCutoff({2027, 1, 1, 0, 2, 5, 0, 5}), "2026/12/31 23:59:05");
    EXPECT_EQ(GetRequestTimeoutCutoff({2024, 3, 1, 0, 1, 0, 0, 5}), "2024/02/29 23:58:00");
    EXPECT_EQ(SplitRequest("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitRequest(""), std::vector<std::string>{""});
    for (const char* bad : {"a/b", "a\\b", "..", "a\rb", "a\nb"}) {
        EXPECT_FALSE(IsSafeNameText(bad)) << bad;
    }
    EXPECT_FALSE(IsSafeNameText(std::string("a\0b", 3)));
    EXPECT_TRUE(IsSafeNameText("nightly.dump"));
}

} // namespace
} // namespace lokmar
