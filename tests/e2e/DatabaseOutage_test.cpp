// The real program in the manager identity keeps the handle link at its pace while its
// database stops answering (a frozen server, a stopped one, a network path gone dead), reads a
// handle that comes back meanwhile in full without waiting for the database, and has the
// mirror right soon after the database answers again.
#include "Catalogue.h"
#include "LinkPace.h"
#include "ManagerFolder.h"
#include "PrivateServer.h"
#include "ProgramTables.h"
#include "RoadFolder.h"
#include "db/SchemaAdmin.h"
#include "support/LoopbackRelay.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace lokmar {
namespace {

using namespace road;
using Clock = std::chrono::steady_clock;

constexpr auto kOutage = 50s;
constexpr auto kHandleSilence = 8s;
constexpr auto kLongestGapAllowed = 2500ms;
// After a loss the link looks for the handle at a slower pace than its heartbeat, as the shipped
// settings have it (4000 ms there): short enough here for the bound on the gaps.
constexpr auto kDiscoverInterval = 1500ms;
// The handle that answers again is read in full within three discovery intervals (until the next
// heartbeat goes out, until its reply is read, the heartbeat queued ahead of the read) and the
// discovery's tick, with a second to spare: 6.5 s. Waiting for the database would take the
// whole outage.
constexpr auto kReadAgainWithin = 3 * kDiscoverInterval + 2s;
constexpr auto kCatchUpWithin = 30s;

// The procedures that log a failure of the program's database.
const std::vector<std::string> kDatabaseTags{"ChecktbHandleConnectedError",
                                             "UpdateHandleConnectedDBError",
                                             "UpdateHandleDBError",
                                             "UpdateLinkCardToHandleDBError",
                                             "CheckAndCreateCardHolderRecordError",
                                             "DoRequest_ResponseDB",
                                             "CheckUpdateStatusError",
                                             "InitialDBonConnectedError",
                                             "UpdateHandleFieldError",
                                             "UpdateHandleConnectedFieldOneError",
                                             "UpdateLinkCardToHandleOneError",
                                             "UpdateLinkMasterToHandleOneError",
                                             "UpdateCardDataToHandleConnectedOneError",
                                             "UpdateMasterCardDataToHandleConnectedOneError"};

// The program's log entries of a database failure, whole, so that a failed count shows them.
std::vector<std::string> databaseErrorEntries(const RoadFolder& folder) {
    std::istringstream log(folder.errorLog());
    std::vector<std::string> entries;
    for (std::string entry; std::getline(log, entry);) {
        if (std::any_of(kDatabaseTags.begin(), kDatabaseTags.end(),
                        [&](const auto& tag) { return entry.find(tag) != std::string::npos; }))
            entries.push_back(entry);
    }
    return entries;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Outage {
    std::function<void()> begin;
    std::function<void()> end;
    // How long after the handle falls silent the outage begins: at once, while the handle is
    // away (lost and cleared), or as it answers again.
    Clock::duration after = 0s;
};

// The frames between from and to, each with its time since from, for a failure's message.
std::string timeline(const std::vector<sim::ReceivedFrame>& frames, Clock::time_point from,
                     Clock::time_point to) {
    std::ostringstream text;
    for (const sim::ReceivedFrame& frame : frames) {
        if (frame.at >= from && frame.at <= to) {
            text << "\n  +" << seconds(frame.at - from) << " s " << sim::showBytes(frame.bytes)
                 << (frame.answered ? "" : " (unanswered)");
        }
    }
    return text.str();
}

// The handle is mirrored; the database goes; the handle falls silent and comes back under the
// same ID with a new name; the database comes back: the link never stood still, the handle was
// read again in full while the database was out, and the mirror holds the new name soon after.
void RunOutageRoad(const DbLogin& programLogin, const std::string& programConnection,
                   const std::string& testConnection, const Outage& outage) {
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder.file("Setting.ini"));
    WriteIniValue("Application", "optConnectionDiscoverInterval",
                  std::to_string(kDiscoverInterval.count()), folder.file("Setting.ini"));
    WriteDbConnect(folder, programLogin, programConnection);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();
    const auto handleName = [&] {
        return test::QueryRows(testConnection, "SELECT field_data_5 FROM tbhandle_connected");
    };
    ASSERT_TRUE(waitFor([&] { return handleName() == "Rack door A\n"; }, 90s))
        << "the handle was never mirrored: " << handleName();
    ASSERT_EQ(databaseErrorEntries(folder), std::vector<std::string>{})
        << "database failures logged while the server was healthy";
    std::this_thread::sleep_for(1500ms); // heartbeats of the idle link

    const auto from = Clock::now();
    const auto outageFrom = from + outage.after;
    const auto comesBack = from + kHandleSilence;
    if (outage.after == 0s) {
        outage.begin();
    }
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    if (outage.after > 0s && outage.after < kHandleSilence) {
        std::this_thread::sleep_until(outageFrom);
        outage.begin();
    }
    std::this_thread::sleep_until(comesBack);
    if (outage.after >= kHandleSilence) {
        outage.begin();
    }
    handle.updateState([](sim::HandleState& s) { s.setField(0x04, "Rack door B"); });
    const auto answersFrom = Clock::now();
    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    std::this_thread::sleep_until(outageFrom + kOutage);
    const auto to = Clock::now();
    outage.end();

    const std::vector<sim::ReceivedFrame> frames = handle.received();
    const auto longest = LongestFrameGap(frames, from, to);
    ::testing::Test::RecordProperty("longest_gap_ms", static_cast<int>(seconds(longest) * 1000));
    EXPECT_LE(longest, kLongestGapAllowed)
        << "the link stood still " << seconds(longest) << " s" << timeline(frames, from, to);
    const std::optional<Clock::time_point> readAgain = fullReadBegins(frames, answersFrom);
    ASSERT_TRUE(readAgain.has_value()) << "the handle that came back was not read again while the "
                                          "database was out"
                                       << timeline(frames, from, to);
    ::testing::Test::RecordProperty("read_again_ms",
                                    static_cast<int>(seconds(*readAgain - answersFrom) * 1000));
    EXPECT_LE(*readAgain - answersFrom, kReadAgainWithin)
        << "the handle that came back was read " << seconds(*readAgain - answersFrom)
        << " s after its return" << timeline(frames, from, to);
    const auto answered = std::count_if(frames.begin(), frames.end(), [&](const auto& frame) {
        return frame.at >= answersFrom && frame.at <= to && frame.answered;
    });
    EXPECT_GE(answered, 10) << "the handle was found again and heard while the database was out";
    EXPECT_LE(*readAgain, to) << "the handle that came back was read only after the database "
                                 "answered again";
    EXPECT_FALSE(folder.exited()) << "the program ended during the outage";

    EXPECT_TRUE(waitFor([&] { return handleName() == "Rack door B\n"; }, kCatchUpWithin))
        << "the mirror was not right soon after the database answered: " << handleName();
    const std::vector<std::string> logged = databaseErrorEntries(folder);
    EXPECT_EQ(logged.size(), 1u) << "one log line for the outage: "
                                 << ::testing::PrintToString(logged);
    EXPECT_FALSE(folder.exited());
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

// The moments of the handle's loss and return at which the server freezes.
struct FreezeMoment {
    const char* name;
    Clock::duration afterSilence;
};

void PrintTo(const FreezeMoment& moment, std::ostream* os) {
    *os << moment.name;
}

class DatabaseFrozen : public ::testing::TestWithParam<FreezeMoment> {};

TEST_P(DatabaseFrozen, LinkKeepsItsPaceAndTheReturningHandleIsReadAgain) {
    test::PrivateServer server;
    ASSERT_EQ(test::MadeProgramTables(server.login()), "");
    RunOutageRoad(server.login(), server.connectionString(), server.connectionString(),
                  {[&] { server.freeze(); }, [&] { server.thaw(); }, GetParam().afterSilence});
}

INSTANTIATE_TEST_SUITE_P(DatabaseOutage, DatabaseFrozen,
                         ::testing::Values(FreezeMoment{"WhenTheHandleFallsSilent", 0s},
                                           FreezeMoment{"WhileTheHandleIsAway", 6s},
                                           FreezeMoment{"WhenTheHandleAnswersAgain",
                                                        kHandleSilence}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseOutage, StoppedAndStartedServer) {
    test::PrivateServer server;
    ASSERT_EQ(test::MadeProgramTables(server.login()), "");
    RunOutageRoad(server.login(), server.connectionString(), server.connectionString(),
                  {[&] { server.stop(); }, [&] { server.start(); }});
}

TEST(DatabaseOutage, AddressWhereNothingAnswers) {
    test::PrivateServer server;
    ASSERT_EQ(test::MadeProgramTables(server.login()), "");
    const DbLogin direct = server.login();
    test::LoopbackRelay path(std::stoi(direct.port));
    DbLogin throughPath = direct;
    throughPath.port = std::to_string(path.port());
    RunOutageRoad(throughPath, AdminConnectionTemplate(throughPath), server.connectionString(),
                  {[&] { path.cut(); }, [&] { path.mend(); }});
}

} // namespace
} // namespace lokmar
