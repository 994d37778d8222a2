/*
 * Drives RetryBackoff with made-up time points instead of sleeping, so the waits are checked to
 * the millisecond and the tests take no time. A failure sets the next wait and a success clears
 * it; both answer true only when they open or close an outage.
 */
#include "core/RetryBackoff.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using Clock = RetryBackoff::Clock;

TEST(RetryBackoff, WaitDoublesUpToTheLongestAndOnlyTheFirstFailureOpensTheOutage) {
    RetryBackoff backoff(2s, 30s);
    const Clock::time_point start{};
    EXPECT_TRUE(backoff.mayTry(start));
    EXPECT_FALSE(backoff.inOutage());

    Clock::time_point now = start;
    // The wait doubles from 2s to 16s; the next doubling would give 32s, so it stops at the limit
    // of 30s and stays there.
    const std::vector<std::chrono::seconds> waits{2s, 4s, 8s, 16s, 30s, 30s};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(backoff.failed(now), i == 0) << "failure " << i + 1;
        EXPECT_EQ(backoff.currentWait(), waits[i]) << "failure " << i + 1;
        EXPECT_FALSE(backoff.mayTry(now + waits[i] - 1ms)) << "failure " << i + 1;
        EXPECT_TRUE(backoff.mayTry(now + waits[i])) << "failure " << i + 1;
        now += waits[i];
    }
    EXPECT_TRUE(backoff.inOutage());
}

TEST(RetryBackoff, SuccessEndsTheOutageAndTheNextFailureStartsAgainShort) {
    RetryBackoff backoff(2s, 30s);
    Clock::time_point now{};
    backoff.failed(now);
    backoff.failed(now);
    backoff.failed(now);
    // Three failures give 2s, 4s, then 8s.
    EXPECT_EQ(backoff.currentWait(), 8s);

    EXPECT_TRUE(backoff.succeeded()) << "the success closes the outage";
    EXPECT_FALSE(backoff.succeeded()) << "a second success closes nothing";
    EXPECT_TRUE(backoff.mayTry(now)) << "no wait outside an outage";
    EXPECT_EQ(backoff.currentWait(), 0s);

    EXPECT_TRUE(backoff.failed(now)) << "a new outage is reported again";
    // Back to 2s, not on to 16s: the success also forgot how far the wait had grown.
    EXPECT_EQ(backoff.currentWait(), 2s);
}

} // namespace
} // namespace lokmar
