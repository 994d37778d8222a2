// A server that does not answer costs a bounded wait, and the program's back-off makes the
// next tries fail at once instead of waiting again.
#include "core/RetryBackoff.h"
#include "db/PgConnection.h"
#include "support/SilentListener.h"

#include <chrono>
#include <gtest/gtest.h>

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

TEST(PgWaitLimits, BackoffTriesOnceThenRefusesAtOnceUntilTheWaitHasPassed) {
    test::SilentListener listener;
    RetryBackoff backoff(60s, 60s);
    const std::string connection = connectionTo(listener.port());

    const Attempt first = attempt([&] { PgConnection c(connection, backoff); });
    ASSERT_TRUE(first.error);
    EXPECT_TRUE(first.error->opensOutage());
    EXPECT_TRUE(backoff.inOutage());
    EXPECT_TRUE(IsRepeatedDbOutage(*first.error) == false);
    EXPECT_EQ(listener.accepted(), 1);

    for (int i = 0; i < 3; ++i) {
        const Attempt repeat = attempt([&] { PgConnection c(connection, backoff); });
        ASSERT_TRUE(repeat.error);
        EXPECT_FALSE(repeat.error->opensOutage());
        EXPECT_TRUE(IsRepeatedDbOutage(*repeat.error));
        EXPECT_EQ(repeat.error->description().rfind("The database did not answer; next try in ", 0),
                  0u)
            << repeat.error->description();
        EXPECT_LT(repeat.took, 1s) << "refused without waiting";
    }
    EXPECT_EQ(listener.accepted(), 1) << "no connection was tried while the back-off waits";
}

TEST(PgWaitLimits, RefusedConnectionIsAnOutageToo) {
    int port = 0;
    {
        test::SilentListener closed(false);
        port = closed.port();
    } // nothing listens there any more: the connection is refused at once
    RetryBackoff backoff;
    const Attempt refused = attempt([&] { PgConnection c(connectionTo(port), backoff); });
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.error->opensOutage());
    EXPECT_TRUE(backoff.inOutage());
}

TEST(PgWaitLimits, ConnectionStringWithoutServerCountsAsUnreachable) {
    RetryBackoff backoff;
    const Attempt missing = attempt([&] { PgConnection c("Database=d;Uid=u", backoff); });
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->description(), "Connection string without Server");
    EXPECT_TRUE(backoff.inOutage());
}

} // namespace
} // namespace lokmar
