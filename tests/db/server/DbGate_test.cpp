// The program's way to its database across an outage, against the real server behind a
// loopback path that can go dead.
#include "TestServer.h"
#include "db/DbGate.h"
#include "db/PgConnection.h"
#include "support/LoopbackRelay.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DbGate, OutageIsReportedOnceAndTheConnectionMadeInTheBackgroundEndsIt) {
    DbLogin login = test::testServer().login("postgres");
    test::LoopbackRelay path(std::stoi(login.port));
    login.port = std::to_string(path.port());
    const std::string connection = AdminConnectionTemplate(login);
    DbGate gate;
    const auto select = [&] { return PgConnection(connection, gate).exec("SELECT 7").value(0, 0); };
    // Whether a call answers before the tests' own limit; a call the window's short wait lets
    // down on a loaded machine is no outage of the path, so its failure is not counted.
    const auto answersSoon = [&] {
        for (const auto until = Clock::now() + test::kTestWaitLimits.statement;
             Clock::now() < until; std::this_thread::sleep_for(50ms)) {
            try {
                if (select() == "7") {
                    return true;
                }
            } catch (const DbUnreachable&) {
            }
        }
        return false;
    };
    ASSERT_TRUE(answersSoon()) << "the path to the server answers before it is cut";

    path.cut();
    int reported = 0;
    int refused = 0;
    const auto tryOnce = [&]() -> bool {
        try {
            return select() == "7";
        } catch (const DbUnreachable& error) {
            (error.opensOutage() ? reported : refused) += 1;
            return false;
        }
    };
    EXPECT_FALSE(tryOnce());
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(gate.backoff().inOutage());
    // A call within the outage is turned away at once, without a second report: the retry is
    // the gate's, in the background.
    EXPECT_FALSE(tryOnce());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(reported, 1);

    path.mend();
    bool answered = false;
    // The retries wait the gate's back-off, which a slow connect on a loaded machine lengthens.
    for (const auto until = Clock::now() + test::kTestWaitLimits.statement;
         !answered && Clock::now() < until;) {
        answered = tryOnce();
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(answered) << "the database answers again through the gate";
    EXPECT_EQ(reported, 1) << "one report for the outage";
    EXPECT_FALSE(gate.backoff().inOutage());
    EXPECT_TRUE(answersSoon()) << "a later call connects afresh";
}

} // namespace
} // namespace lokmar
