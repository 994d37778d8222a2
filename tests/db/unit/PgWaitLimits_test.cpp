// A server that does not answer costs a bounded wait, and the program's back-off makes the
// next tries fail at once instead of waiting again.
#include "db/DbGate.h"
#include "db/PgConnection.h"
#include "support/SilentListener.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string connectionTo(int port) {
    return "Driver={PostgreSQL UNICODE};Server=127.0.0.1;Port=" + std::to_string(port) +
           ";Database=lokmar;Uid=lokmar;Pwd=secret;";
}

// The wait of one connection attempt and what it threw.
struct Attempt {
    std::chrono::milliseconds took;
    std::optional<DbUnreachable> error;
};

template <class Open> Attempt attempt(Open open) {
    const auto start = Clock::now();
    std::optional<DbUnreachable> error;
    try {
        open();
    } catch (const DbUnreachable& e) {
        error = e;
    }
    return {std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start), error};
}

TEST(PgWaitLimits, ServerThatNeverAnswersEndsTheConnectWithinItsLimit) {
    for (const bool accepts : {true, false}) {
        test::SilentListener listener(accepts);
        const Attempt first = attempt([&] { PgConnection c(connectionTo(listener.port())); });
        ASSERT_TRUE(first.error) << "accepts " << accepts;
        EXPECT_EQ(first.error->number(), kDbErrorNumber);
        EXPECT_EQ(first.error->description(), "The database server did not answer within 2 s");
        EXPECT_TRUE(first.error->opensOutage()) << "without a back-off every failure is reported";
        // The limit is 2 s; anything far below the old unbounded wait shows it holds.
        EXPECT_LT(first.took, 10s) << "accepts " << accepts;
        EXPECT_GE(first.took, 1900ms) << "the connect waits its limit, not less";
    }
}

TEST(PgWaitLimits, GateWaitsOnceThenRetriesInTheBackgroundAndRefusesAtOnce) {
    test::SilentListener listener;
    DbGate gate(RetryBackoff(60s, 60s));
    const std::string connection = connectionTo(listener.port());

    const Attempt first = attempt([&] { PgConnection c(connection, gate); });
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->description(), "The database server did not answer within 1 s");
    EXPECT_TRUE(first.error->opensOutage());
    EXPECT_FALSE(IsRepeatedDbOutage(*first.error));
    EXPECT_TRUE(gate.backoff().inOutage());
    EXPECT_TRUE(gate.retrying()) << "the connection goes on without the window";
    EXPECT_LT(first.took, 1900ms) << "the window waits less than the connect limit";

    // Until the connect limit has passed the connection is waited for in the background; then
    // the back-off's wait refuses. No call waits and none connects again. The calls go on until
    // one has found the background connection out of time, however late a loaded machine lets
    // this thread make it.
    const auto until = Clock::now() + 3s;
    const auto giveUp = Clock::now() + 60s;
    std::set<std::string> refusals;
    while ((Clock::now() < until || gate.retrying()) && Clock::now() < giveUp) {
        const Attempt repeat = attempt([&] { PgConnection c(connection, gate); });
        ASSERT_TRUE(repeat.error);
        EXPECT_TRUE(IsRepeatedDbOutage(*repeat.error));
        EXPECT_LT(repeat.took, 500ms) << "refused without waiting";
        refusals.insert(repeat.error->description().substr(0, 29));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(refusals, (std::set<std::string>{"The database has not answered",
                                               "The database did not answer; "}));
    EXPECT_FALSE(gate.retrying()) << "the background connection ran out of time";
    EXPECT_EQ(listener.accepted(), 1) << "one connection for the whole outage";
}

TEST(PgWaitLimits, RefusedConnectionIsAnOutageToo) {
    int port = 0;
    {
        test::SilentListener closed(false);
        port = closed.port();
    } // nothing listens there any more: the connection is refused at once
    DbGate gate;
    const Attempt refused = attempt([&] { PgConnection c(connectionTo(port), gate); });
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.error->opensOutage());
    EXPECT_TRUE(gate.backoff().inOutage());
    EXPECT_FALSE(gate.retrying());
}

TEST(PgWaitLimits, ConnectionStringWithoutServerCountsAsUnreachable) {
    DbGate gate;
    const Attempt missing = attempt([&] { PgConnection c("Database=d;Uid=u", gate); });
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->description(), "Connection string without Server");
    EXPECT_TRUE(gate.backoff().inOutage());
}

} // namespace
} // namespace lokmar
