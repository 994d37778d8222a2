// A setHandle request whose row the database holds up: the web application holding the row
// locked (SELECT ... FOR UPDATE) right after its insert, or the server stopped while the row is
// locked. The broker serves the requests behind it meanwhile, and the row is served once (the
// new zone reaches the handle exactly once) and answered once the database lets it be claimed.
#include "Catalogue.h"
#include "LockedRequest.h"
#include "ManagerFolder.h"
#include "PrivateServer.h"
#include "ProgramTables.h"
#include "WebClient.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

#include <iostream>

namespace lokmar {
namespace {

using namespace road;

struct Moment {
    const char* name;
    bool stopServer; // stopped while the row is locked, started again; else the lock held 20 s
};

void PrintTo(const Moment& moment, std::ostream* out) {
    *out << moment.name;
}

class RowHeldUp : public ::testing::TestWithParam<Moment> {};

TEST_P(RowHeldUp, ServedOnceAndAnswered) {
    const Moment moment = GetParam();
    test::PrivateServer server;
    ASSERT_EQ(test::MadeProgramTables(server.login()), "");
    const std::string connection = server.connectionString();
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder.file("Setting.ini"));
    WriteDbConnect(folder, server.login(), connection);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();
    auto client = std::make_unique<test::WebClient>(connection);
    ASSERT_TRUE(waitFor(
        [&] { return client->Ask("checkConn,,") == "checkConn_success,connected," + kHandleId; },
        90s))
        << "the handle was not mirrored";

    const std::string id = "TRA-HELD-UP";
    auto holder = InsertLocked(
        connection, id, "setHandle,123456," + kHandleId + ",Zone 9,Rack 3,rear,,00,,,,,,AAAA0001");
    const auto lockedAt = std::chrono::steady_clock::now();
    // Requests sent behind the locked row are served: the broker has looked past it.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(client->Ask("checkConn,,", 30s), "checkConn_success,connected," + kHandleId)
            << "the locked row held up the requests behind it";
    }
    if (moment.stopServer) {
        server.stop();
        holder.reset();
        client.reset();
        std::this_thread::sleep_for(3s);
        server.start();
        client = std::make_unique<test::WebClient>(connection);
    } else {
        std::this_thread::sleep_until(lockedAt + 20s);
        holder->exec("COMMIT");
    }

    EXPECT_EQ(client->WaitForAnswer(id, 120s), std::optional<std::string>("setHandle_success"));
    const std::vector<std::string> frames = receivedFrames(handle);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) {
                                return f.starts_with("\x11\x02"
                                                     "610906");
                            }),
              1)
        << "the new zone reached the handle once";
    EXPECT_EQ(handle.state().fieldText(0x06), "Zone 9");
    EXPECT_EQ(client->Ask("checkConn,,", 30s), "checkConn_success,connected," + kHandleId);
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
    if (HasFailure()) {
        std::cerr << "error log of the program:\n" << folder.errorLog();
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, RowHeldUp,
                         ::testing::Values(Moment{"LockedTwentySeconds", false},
                                           Moment{"ServerStoppedWhileTheRowIsLocked", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lokmar
