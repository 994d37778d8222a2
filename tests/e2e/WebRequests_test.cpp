// The manager identity serves the web application end to end: the real program in a temporary
// program folder, the simulated handle on COM7, a real PostgreSQL, and a test client that
// leaves requests in request_response as the web application does.
#include "Catalogue.h"
#include "ManagerFolder.h"
#include "ProgramTables.h"
#include "WebClient.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace lokmar {
namespace {

using namespace road;

struct WebRequests : ::testing::Test {
    test::TestDatabase db;
    std::unique_ptr<RoadFolder> folder;
    std::unique_ptr<sim::SimulatedHandle> handle;
    std::unique_ptr<test::WebClient> client;

    void SetUp() override {
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        folder = std::make_unique<RoadFolder>(std::map<std::string, std::string>{
            {"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
        writeDbConnect(*folder, db);
        // A request answered fail tells the error log why; a failure shows it.
        WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder->file("Setting.ini"));
        sim::HandleState state = configuredHandle();
        state.sensorType = "01";
        state.lastPresentedCard = "12AB34CD";
        handle = std::make_unique<sim::SimulatedHandle>(folder->dosdevices(), 7, state);
        handle->start();
        prepare(*folder);
        folder->start();
        client = std::make_unique<test::WebClient>(db.connectionString());
        // The handle is read and mirrored before the web application asks anything.
        ASSERT_TRUE(waitFor(
            [&] {
                return test::QueryValue(db.connectionString(),
                                        "SELECT handle_id FROM tbhandle_connected") == kHandleId;
            },
            90s))
            << "the handle was not mirrored";
    }
    // What a test needs in the folder before the program starts.
    virtual void prepare(RoadFolder&) {}
    void TearDown() override {
        if (folder) {
            EXPECT_EQ(folder->stop(), std::optional<int>(0));
            if (HasFailure()) {
                std::cerr << "error log of the program:\n" << folder->errorLog();
            }
        }
    }
    // Inserts a row as any writer of the table could, its id chosen by the writer.
    void insertRow(const std::string& id, const std::string& request, const std::string& stage) {
        PgConnection(db.connectionString(), test::kTestWaitLimits)
            .exec({"INSERT INTO request_response (transaction_id, transaction_time, "
                   "transaction_request, transaction_stage, transaction_from) VALUES ($1, $2, "
                   "$3, $4, 'webclient')",
                   {id, test::WebClient::TimeText(), request, stage}});
    }
    std::string rowOf(const std::string& id) {
        return test::QueryRows(db.connectionString(),
                               "SELECT transaction_stage, coalesce(transaction_response, '<null>') "
                               "FROM request_response WHERE transaction_id = '" +
                                   id + "'");
    }
    std::string links() {
        return test::QueryRows(db.connectionString(),
                               "SELECT card_address, card_id FROM linkcardtohandle WHERE "
                               "handle_id = '" +
                                   kHandleId + "' ORDER BY 1");
    }
};

TEST_F(WebRequests, AnswersTheHandleRequests) {
    // Once the poll is stored the handle counts as connected.
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId; },
        30s));
    EXPECT_EQ(client->Ask("checkPassword,123456," + kHandleId), "checkPassword_success");
    EXPECT_EQ(client->Ask("checkPassword,123456,LMID-SOMEONE-ELSE"), "checkPassword_fail");
    EXPECT_EQ(client->Ask("getSensorMode,x," + kHandleId, 20s), "getSensorMode_success,01");
    handle->presentCard("0C0FFEE0");
    EXPECT_EQ(client->Ask("getPresentedCard,x," + kHandleId, 20s),
              "getPresentedCard_success,0C0FFEE0");

    // A seven-digit card is refused before anything reaches the handle.
    const std::size_t before = handle->received().size();
    EXPECT_EQ(client->Ask("setCard,x," + kHandleId + ",0BADCAF"), "setCard_fail");
    ASSERT_TRUE(waitForLinkProgress(*handle));
    for (const std::string& sent : receivedFrames(*handle)) {
        EXPECT_EQ(sent.find("4105"), std::string::npos) << sent;
    }
    ASSERT_GE(handle->received().size(), before);

    // setCard: slots 0-2 written, every other slot up to 54 emptied, each read back.
    const std::string id = client->Send("setCard,x," + kHandleId + ",11111111,22222222,33333333");
    EXPECT_TRUE(client->WaitForPending(id, 60s));
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(*handle), "510136") >= 2; }, 60s))
        << "the setCard sequence did not reach slot 54";
    const sim::HandleState state = handle->state();
    EXPECT_EQ(state.slots[0], "11111111");
    EXPECT_EQ(state.slots[2], "33333333");
    for (int slot = 3; slot <= 54; ++slot) {
        EXPECT_EQ(state.slots[slot], "FFFFFFFF") << slot;
    }
    EXPECT_TRUE(waitFor([&] { return links() == "00|11111111\n01|22222222\n02|33333333\n"; }, 60s))
        << links();
    EXPECT_EQ(test::QueryValue(db.connectionString(),
                               "SELECT count(*) FROM linkmastertohandle WHERE handle_id = '" +
                                   kHandleId + "'"),
              "0");
}

// A row held up behind one that is never answered would wait until that row is archived, 180 s
// after it was sent: the checkConn behind it is answered long before, while the setField row
// still waits unanswered.
TEST_F(WebRequests, AnUnanswerableRequestDoesNotHoldUpTheNext) {
    const std::string field = client->Send("setField,x,y");
    const std::string check = client->Send("checkConn,,");
    ASSERT_TRUE(client->WaitForAnswer(check, 60s).has_value());
    EXPECT_EQ(client->Find(field)->response, "setField_fail");

    const std::string fieldOk = client->Send("setField,x," + kHandleId);
    const std::string checkAgain = client->Send("checkConn,,");
    ASSERT_TRUE(client->WaitForAnswer(checkAgain, 60s).has_value());
    EXPECT_EQ(client->Find(fieldOk)->stage, "client_request") << "setField has no answer";
}

// A report that waits for the event table (another session holds it locked) holds up no other
// request: the checkConn behind it is answered before it, and the report is answered fail once it
// passes its time limit.
TEST_F(WebRequests, AReportWaitingForTheEventTableHoldsUpNoOtherRequest) {
    std::filesystem::create_directories(folder->file("Backup"));
    WriteIniValue("General", "ToolTimeLimit", "30", folder->file("Backup/Setting.ini"));
    PgConnection locker(db.connectionString(), test::kTestWaitLimits);
    locker.exec("BEGIN");
    locker.exec("LOCK TABLE tbevent IN ACCESS EXCLUSIVE MODE");
    const std::string report = client->Send("setReport,cardholder,,2013,04");
    ASSERT_TRUE(waitFor(
        [&] { return test::StatementsWaitingForALock(db.connectionString(), "tbevent") != "0"; },
        30s))
        << "the report never read the event table";
    // The report cannot be answered before its time limit while the lock is held: a check
    // answered first was not held up by it, however slow the machine.
    const std::string check = client->Send("checkConn,,");
    ASSERT_TRUE(client->WaitForAnswer(check, 60s).has_value()) << "the report held it up";
    EXPECT_NE(client->Find(report)->stage, "server_response") << "the check waited for the report";
    EXPECT_EQ(
        client->WaitForAnswer(report, 120s),
        std::optional<std::string>("setReport_fail,0,The report passed its time limit of 30 s"));
}

// The same with the starter in the folder, as installed: a close that outlives the starter's wait
// is ended by the starter with SIGKILL.
struct WebRequestsWithStarter : WebRequests {
    void prepare(RoadFolder& folder) override { InstallStarter(folder, {}); }
};

// SIGTERM while a report waits for the event table (another session holds it locked) and a
// second report waits behind it: the close cancels the report, answers both rows fail with the
// reason, and the program ends by itself with status 0 within the starter's wait.
TEST_F(WebRequestsWithStarter, ASigtermWhileReportsWaitAnswersThemFailAndEndsInTime) {
    PgConnection locker(db.connectionString(), test::kTestWaitLimits);
    locker.exec("BEGIN");
    locker.exec("LOCK TABLE tbevent IN ACCESS EXCLUSIVE MODE");
    const auto reportsWaiting = [&] {
        return test::StatementsWaitingForALock(db.connectionString(), "tbevent");
    };
    const std::string waiting = client->Send("setReport,cardholder,,2013,04");
    const std::string queued = client->Send("setReport,handle,,2013,04");
    // Requests are served in order: once the checkConn behind them is answered, both reports
    // have been taken up.
    const std::string check = client->Send("checkConn,,");
    ASSERT_TRUE(client->WaitForAnswer(check, 30s).has_value());
    ASSERT_TRUE(waitFor([&] { return reportsWaiting() == "1"; }, 30s))
        << "the report never read the event table";

    folder->signal(SIGTERM);

    EXPECT_EQ(folder->waitExit(60s), std::optional<int>(0)) << "the starter ended the close";
    EXPECT_EQ(ReadIniValue("Restart", "Stage", folder->file("Restart/Restart.ini")), "2");
    const std::string failed =
        "server_response|setReport_fail,0,The program closed before the request was done\n";
    EXPECT_EQ(rowOf(waiting), failed);
    EXPECT_EQ(rowOf(queued), failed);
    // Without the cancel, the statement would go on waiting for the lock after the program.
    EXPECT_TRUE(waitFor([&] { return reportsWaiting() == "0"; }, 60s))
        << "the report's statement still waits on the server";
}

// Rows that must not hold the broker: a request whose answer would be longer than its column,
// characters without a Latin-1 form in a request and in an id. The request behind them is
// answered, and the stale rows among them are archived.
TEST_F(WebRequests, PoisonRowsHoldUpNothing) {
    const std::string connection = db.connectionString();
    const std::string insert = "INSERT INTO request_response (transaction_id, transaction_time, "
                               "transaction_request, transaction_response, transaction_stage) "
                               "VALUES ";
    test::RunSql(
        connection,
        insert + "('long', '" + test::WebClient::TimeText(-3) + "', '" + std::string(996, 'X') +
            ",a,b', NULL, 'client_request'), ('euro-request', '" + test::WebClient::TimeText(-2) +
            "', 'checkConn,' || chr(8364) || ',x', NULL, 'client_request'), ('euro-' || "
            "chr(8364), '" +
            test::WebClient::TimeText(-1) + "', 'checkPassword,x," + kHandleId +
            "', NULL, 'client_request'), ('stale-' || chr(8364), '" +
            test::WebClient::TimeText(-400) +
            "', 'getSensorMode,x,y', 'answer ' || chr(8364), 'server_pending'), "
            "('stale-plain', '" +
            test::WebClient::TimeText(-300) + "', 'checkConn,,', 'done', 'client_received')");
    // A poison row that stalled the broker would stall it at every tick: the request behind
    // them would never be answered.
    const std::string check = client->Send("checkConn,,");
    ASSERT_TRUE(client->WaitForAnswer(check, 60s).has_value());

    EXPECT_EQ(test::QueryRows(connection,
                              "SELECT right(transaction_response, 5), length(transaction_response) "
                              "FROM request_response WHERE transaction_id = 'long'"),
              "_fail|1000\n");
    EXPECT_EQ(test::QueryRows(connection, "SELECT transaction_response FROM request_response "
                                          "WHERE transaction_id LIKE 'euro-%' ORDER BY "
                                          "transaction_time"),
              "checkConn_fail\ncheckPassword_fail\n");
    EXPECT_TRUE(waitFor(
        [&] {
            return test::QueryValue(connection, "SELECT count(*) FROM transaction_history WHERE "
                                                "transaction_id IN ('stale-' || chr(8364), "
                                                "'stale-plain')") == "2";
        },
        10s))
        << "the stale rows are archived";
}

// setHandle: the handle takes the new configuration, the database follows it.
TEST_F(WebRequests, SetHandleConfiguresTheHandleAndTheDatabase) {
    const std::string request =
        "setHandle,123456," + kHandleId + ",Zone 9,Rack 3,rear,654321,00,,,,,,AAAA0001,BBBB0002";
    EXPECT_EQ(client->Ask(request, 90s), "setHandle_success");
    const sim::HandleState state = handle->state();
    EXPECT_EQ(state.fieldText(0x06), "Zone 9");
    EXPECT_EQ(state.fieldText(0x07), "Rack 3");
    EXPECT_EQ(state.fieldText(0x05), "rear");
    EXPECT_EQ(state.fieldText(0x09), "654321");
    EXPECT_EQ(state.fieldText(0x0A), "10,00");
    EXPECT_EQ(state.sensorDetection, "01");
    EXPECT_EQ(state.slots[0], "AAAA0001");
    EXPECT_EQ(state.slots[1], "BBBB0002");
    for (int slot : {7, 8, 51}) {
        EXPECT_EQ(state.slots[slot], "FFFFFFFF") << slot;
    }
    const std::string connection = db.connectionString();
    for (const char* table : {"tbhandle", "tbhandle_connected"}) {
        EXPECT_EQ(test::QueryRows(connection, std::string("SELECT handle_id, rtrim(field_data_6), "
                                                          "rtrim(field_data_7), "
                                                          "rtrim(field_data_8), "
                                                          "rtrim(field_data_10) FROM ") +
                                                  table),
                  kHandleId + "|rear|Zone 9|Rack 3|654321\n")
            << table;
    }
    EXPECT_EQ(links(), "00|AAAA0001\n01|BBBB0002\n");
    EXPECT_EQ(test::QueryValue(connection, "SELECT count(*) FROM linkmastertohandle"), "0");
}

// The handle falls silent under a running job: the job is answered fail and ends, so the next
// job is accepted once the handle is back.
TEST_F(WebRequests, SetHandleOnASilentHandleFailsAndFreesTheJob) {
    const std::string request = "setHandle,123456," + kHandleId + ",Zone 9,,,,,,,,,,11111111";
    const std::string id = client->Send(request);
    ASSERT_TRUE(client->WaitForPending(id, 60s));
    handle->updateFaults([](sim::Faults& f) { f.silent = true; });
    const std::optional<std::string> answer = client->WaitForAnswer(id, 60s);
    EXPECT_EQ(answer, std::optional<std::string>("setHandle_fail"));
    handle->updateFaults([](sim::Faults& f) { f.silent = false; });
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId; },
        90s));
    EXPECT_EQ(client->Ask(request, 90s), "setHandle_success");
}

// A job asked for while a full poll runs goes out after the poll's last read and is answered
// only after the read of slot 54 of its own.
TEST_F(WebRequests, SetHandleDuringAPollWaitsForItsOwnLastRead) {
    const std::string newId = "LMID-00000000NEW";
    // The handle is swapped once the program is idle with it: a swap while the first poll's
    // row is still being stored is not what this test is about.
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId; },
        30s));
    const std::size_t from = handle->received().size();
    handle->updateState([&](sim::HandleState& s) { s.setField(0x00, newId); });
    // A job taken in before the program holds the new ID names a handle it does not know and is
    // refused; so the request goes in once the program itself reports the new handle being
    // polled. A frame on the wire proves nothing: field replies do not name their field, and a
    // reply late beyond its wait (a loaded machine) is taken for the next read's, so the image
    // may hold the name read just before as the ID until the heartbeat after the poll finds the
    // ID again and the handle is polled anew.
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,", 10s) == "checkConn_success,polling," + newId; },
        90s))
        << "the new handle is not being polled";
    const std::string id = client->Send("setHandle,x," + newId + ",Zone 5,,,,,,,,,");
    const std::optional<std::string> answer = client->WaitForAnswer(id, 120s);
    ASSERT_EQ(answer, std::optional<std::string>("setHandle_success"));
    const std::vector<std::string> frames = receivedFrames(*handle);
    const auto jobStart = std::find(frames.begin() + static_cast<long>(from), frames.end(),
                                    frame("610906Zone 5          "));
    ASSERT_NE(jobStart, frames.end()) << "the job's first write never went out";
    const auto pollEnd =
        std::find(frames.begin() + static_cast<long>(from), frames.end(), frame("510136"));
    EXPECT_LT(pollEnd, jobStart) << "the poll's last read comes first";
    EXPECT_NE(std::find(jobStart, frames.end(), frame("510136")), frames.end())
        << "the job ended with its own read of slot 54";
    EXPECT_EQ(handle->state().fieldText(0x06), "Zone 5");
}

// Another handle takes the port under a setHandle for the handle before: handle A is unplugged
// (falls silent) and, once the program has written to it twice unanswered, handle B answers in
// its place, with its own ID, password, zone and cards.
enum class SwapMoment { JobWaitsBehindASetCard, JobRuns };

const std::string kOtherHandleId = "LMID-00000000B0B";

sim::HandleState otherHandle() {
    sim::HandleState state = configuredHandle();
    state.setField(0x00, kOtherHandleId);
    state.setField(0x06, "Zone B");
    state.setField(0x09, "999999");
    state.slots[0] = "B0000000";
    state.slots[1] = "B0000001";
    return state;
}

struct HandleSwap : WebRequests, ::testing::WithParamInterface<SwapMoment> {
    // Returns the number of frames handle A received: every later one reached handle B.
    std::size_t swapHandles() {
        handle->updateFaults([](sim::Faults& f) { f.silent = true; });
        const std::size_t from = handle->received().size();
        EXPECT_TRUE(waitFor([&] { return handle->received().size() >= from + 2; }, 30s));
        handle->setState(otherHandle());
        const std::size_t swapAt = handle->received().size();
        handle->updateFaults([](sim::Faults& f) { f.silent = false; });
        return swapAt;
    }
};

TEST_P(HandleSwap, NoFrameForTheHandleBeforeReachesTheOneThatTookThePort) {
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId; },
        30s));
    const std::string setCard = client->Send("setCard,123456," + kHandleId + ",11111111,22222222");
    ASSERT_TRUE(client->WaitForPending(setCard, 60s));
    ASSERT_TRUE(waitFor(
        [&] {
            return countOf(receivedFrames(*handle), "410500"
                                                    "11111111") > 0;
        },
        30s));
    const std::string setHandle =
        client->Send("setHandle,123456," + kHandleId + ",Zone 9,,,,,,,,,");
    ASSERT_TRUE(client->WaitForPending(setHandle, 60s)) << "accepted behind the setCard";
    if (GetParam() == SwapMoment::JobRuns) {
        ASSERT_TRUE(waitFor(
            [&] { return countOf(receivedFrames(*handle), "610906Zone 9          ") > 0; }, 90s))
            << "the job's first write never went out";
    }
    const std::size_t swapAt = swapHandles();

    EXPECT_EQ(client->WaitForAnswer(setHandle, 90s), std::optional<std::string>("setHandle_fail"));
    if (GetParam() == SwapMoment::JobWaitsBehindASetCard) {
        EXPECT_EQ(client->WaitForAnswer(setCard, 30s), std::optional<std::string>("setCard_fail"));
    }
    // Handle B is read in full and mirrored: whatever was meant for A is over by then.
    EXPECT_TRUE(waitFor(
        [&] {
            return test::QueryValue(db.connectionString(),
                                    "SELECT handle_id FROM tbhandle_connected") == kOtherHandleId;
        },
        90s));
    const std::vector<std::string> frames = receivedFrames(*handle);
    for (auto sent = frames.begin() + static_cast<long>(swapAt); sent != frames.end(); ++sent) {
        for (const char* write : {"4105", "6109", "1701", "1A02", "1104"}) {
            EXPECT_NE(sent->compare(2, 4, write), 0)
                << "reached handle B: " << sim::showBytes(*sent);
        }
    }
    // The web application only sees the fail: the error log tells why.
    const std::string log = folder->errorLog();
    EXPECT_NE(log.find("setHandle " + setHandle + " answered fail: "), std::string::npos) << log;
    const sim::HandleState state = handle->state();
    EXPECT_EQ(state.fields, otherHandle().fields);
    EXPECT_EQ(state.slots, otherHandle().slots);
}

INSTANTIATE_TEST_SUITE_P(Moments, HandleSwap,
                         ::testing::Values(SwapMoment::JobWaitsBehindASetCard, SwapMoment::JobRuns),
                         [](const ::testing::TestParamInfo<SwapMoment>& moment) {
                             return moment.param == SwapMoment::JobRuns ? "WhileTheJobRuns"
                                                                        : "WhileTheJobWaits";
                         });

// What the protocol lets a command carry: its head and the length of its parameters.
bool IsProtocolFrame(const std::string& line) {
    static const std::multimap<std::string, std::size_t> kCommands{
        {"7101", 2},  {"6109", 18}, {"5101", 2},  {"4105", 10}, {"1500", 0}, {"1301", 2},
        {"8100", 0},  {"1900", 0},  {"1701", 2},  {"1104", 8},  {"1B00", 0}, {"1A02", 4},
        {"1A02", 10}, {"1A01", 4},  {"1C06", 12}, {"1D00", 0},  {"9200", 0}};
    if (line.size() < 9 || line.compare(0, 2, "\x11\x02") != 0 ||
        line.compare(line.size() - 3, 3, "\x03\r\n") != 0) {
        return false;
    }
    const std::string body = line.substr(2, line.size() - 5);
    if (!std::all_of(body.begin(), body.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
        return false;
    }
    const auto [first, last] = kCommands.equal_range(body.substr(0, 4));
    return std::any_of(first, last,
                       [&](const auto& command) { return body.size() == 4 + command.second; });
}

// A comma in a transaction id once carried the rest of the id into the job text, which was split
// again at commas: the request's fields shifted, a text full of framing bytes became a card, and
// the answer went to the row named by the id's first part. The hostile row is answered fail by
// its own id; the handle sees nothing but protocol frames and the other row stays as it was.
TEST_F(WebRequests, AHostileIdNeverReachesTheWireNorAnswersAnotherRow) {
    const std::string victim = "VICTIM-1";
    insertRow(victim, "setCard,x," + kHandleId, "server_pending");
    const std::string hostile = victim + ",x";
    insertRow(hostile,
              "setHandle,123456," + kHandleId +
                  ",Zone 9,Rack 3,rear,,FF<03><0D><0A><11><02>9200,,,,,",
              "client_request");
    EXPECT_EQ(client->WaitForAnswer(hostile, 30s), std::optional<std::string>("setHandle_fail"));

    // Whatever the row set going has reached the handle once a later request is answered and
    // two heartbeats have followed.
    EXPECT_EQ(client->Ask("checkConn,,", 30s), "checkConn_success,connected," + kHandleId);
    const std::size_t seen = handle->received().size();
    EXPECT_TRUE(waitFor(
        [&] {
            const auto frames = receivedFrames(*handle);
            return std::count(frames.begin() + static_cast<long>(seen), frames.end(),
                              frame("710100")) >= 2;
        },
        30s));
    for (const std::string& sent : receivedFrames(*handle)) {
        EXPECT_TRUE(IsProtocolFrame(sent)) << sim::showBytes(sent);
        EXPECT_NE(sent, frame("9200")) << "a factory reset went out";
    }
    EXPECT_EQ(rowOf(victim), "server_pending|<null>\n");
    const sim::HandleState state = handle->state();
    EXPECT_EQ(state.fieldText(0x06), "Zone 1");
    EXPECT_EQ(state.fieldText(0x09), "123456");
    EXPECT_EQ(state.slots[50], configuredHandle().slots[50]);
}

} // namespace
} // namespace lokmar
