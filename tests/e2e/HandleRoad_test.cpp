// The first road end to end: the real program in a temporary program folder finds a simulated
// handle on COM7, reads it, loses it and finds it again; in the manager identity it mirrors the
// handle into a real PostgreSQL.
#include "Catalogue.h"
#include "ManagerFolder.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

using namespace road;

TEST(HandleRoad, UtilityFindsReadsLosesAndFindsTheHandleAgain) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();

    // Probe, link, heartbeat, then the full read, ending with the read of slot 54.
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s))
        << "no full read reached the handle";
    std::vector<std::string> frames = receivedFrames(handle);
    EXPECT_EQ(frames.front(), frame("710100")) << "the probe is the read of field 00";
    const std::optional<std::size_t> firstRead = fullReadAt(frames, 0);
    ASSERT_TRUE(firstRead) << "the full read's 72 frames did not arrive in order";
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", folder.file("Setting.ini")), "7");

    // The handle falls silent in the middle of a second read: lost after five identical writes.
    ASSERT_TRUE(waitForLinkProgress(handle, 2)) << "no heartbeat of the idle link";
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    const std::size_t silentFrom = handle.received().size();
    ASSERT_TRUE(waitFor([&] { return handle.received().size() >= silentFrom + 7; }, 30s));
    frames = receivedFrames(handle);
    const std::string& lost = frames[silentFrom];
    for (std::size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(frames[silentFrom + k], lost) << "write " << k + 1 << " of the lost frame";
    }
    EXPECT_EQ(frames[silentFrom + 5], frame("710100"))
        << "after the loss only the search for the handle goes on";

    // It answers again: found and read once more in full.
    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    const std::size_t backFrom = handle.received().size();
    ASSERT_TRUE(
        waitFor([&] { return fullReadAt(receivedFrames(handle), backFrom).has_value(); }, 60s))
        << "the handle was not read again after it answered";

    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

TEST(HandleRoad, ManagerMirrorsTheHandleIntoTheDatabase) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    const std::string connection = db.connectionString();
    test::RunSql(connection, "INSERT INTO tbhandle_connected (handle_id) VALUES ('LMID-OLD')");
    test::RunSql(connection,
                 "INSERT INTO tbuser (card_id, first_name, last_name) VALUES ('00000001', 'Ann', "
                 "'Lee')");

    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"},
                                           {"optFirstTimeStart", "0"},
                                           {"optAutoCreateRecordForUnregisteredCard", "1"}});
    writeDbConnect(folder, db);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();

    const auto connectedRow = [&] {
        return test::QueryRows(connection,
                               "SELECT handle_id, field_data_2, field_data_5, field_data_11, "
                               "master_card FROM tbhandle_connected");
    };
    const std::string expectedRow = kHandleId + "|MiFARE|Rack door A|11,01|"
                                                "FFFFFFFF,0BADCAFE,FFFFFFFF,FFFFFFFF,FFFFFFFF\n";
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s))
        << "no full read reached the handle";
    ASSERT_TRUE(waitFor([&] { return connectedRow() == expectedRow; }, 60s))
        << "tbhandle_connected: " << connectedRow();
    const std::string cards =
        test::QueryValue(connection, "SELECT card_data FROM tbhandle_connected");
    EXPECT_EQ(std::count(cards.begin(), cards.end(), ','), 54);
    EXPECT_EQ(cards.substr(63, 17), "0BADCAFE,00000001");

    const auto mirror = [&] {
        return test::QueryRows(connection,
                               "SELECT 'link', card_id, card_address FROM linkcardtohandle "
                               "UNION ALL SELECT 'master', card_id, card_address FROM "
                               "linkmastertohandle UNION ALL SELECT 'user', card_id, first_name "
                               "FROM tbuser UNION ALL SELECT 'admin', card_id, first_name FROM "
                               "tbmaster ORDER BY 1, 2, 3");
    };
    const std::string expectedMirror = "admin|0BADCAFE|Unknown\n"
                                       "link|00000001|08\n"
                                       "link|0BADCAFE|07\n"
                                       "master|0BADCAFE|33\n"
                                       "user|00000001|Ann\n"
                                       "user|0BADCAFE|Unknown\n";
    // The links and card holders follow the row within the same synchronisation tick.
    EXPECT_TRUE(waitFor([&] { return mirror() == expectedMirror; }, 30s)) << mirror();

    // Lost and found again: a second full read leaves the same rows, none doubled.
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    const std::size_t silentFrom = handle.received().size();
    ASSERT_TRUE(waitFor([&] { return handle.received().size() >= silentFrom + 6; }, 30s));
    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    const std::size_t backFrom = handle.received().size();
    ASSERT_TRUE(
        waitFor([&] { return fullReadAt(receivedFrames(handle), backFrom).has_value(); }, 60s));
    ASSERT_TRUE(waitFor([&] { return connectedRow() == expectedRow; }, 60s)) << connectedRow();
    ASSERT_TRUE(waitForLinkProgress(handle)); // the synchronisation ticks meanwhile
    EXPECT_EQ(mirror(), expectedMirror);
    EXPECT_EQ(test::QueryValue(connection, "SELECT count(*) FROM tbhandle_connected"), "1");

    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

} // namespace
} // namespace lokmar
