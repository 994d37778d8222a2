#include "core/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lokmar {
namespace {

TEST(SystemClock, LocalNowMatchesTheCalendarOfTheMachine) {
    const std::time_t before = std::time(nullptr);
    const LocalDateTime now = systemClock().localNow();
    std::tm parts{};
    localtime_r(&before, &parts);
    EXPECT_EQ(now.year, parts.tm_year + 1900);
    EXPECT_EQ(now.month, parts.tm_mon + 1);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

TEST(SystemClock, SteadyNowNeverGoesBack) {
    const auto first = systemClock().steadyNow();
    const auto second = systemClock().steadyNow();
    EXPECT_LE(first, second);
}

} // namespace
} // namespace lokmar
