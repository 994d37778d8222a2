/*
 * Checks the machine's clock and plain calendar arithmetic. The clock is held against the C
 * library and against itself, with comparisons that allow for time passing between two readings.
 * AddSeconds works on fixed dates and needs no clock.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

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

TEST(AddSeconds, CarriesOverTheCalendar) {
    // The fields run year, month, day, hour, minute, second, millisecond, dayOfWeek, where 0 is
    // Sunday: 28 Feb 2024 is a Wednesday, 3, and twenty seconds later it is Thursday, 4.
    const struct {
        LocalDateTime from;
        int seconds;
        LocalDateTime to;
    } cases[] = {
        {{2024, 2, 28, 23, 59, 50, 7, 3}, 20, {2024, 2, 29, 0, 0, 10, 7, 4}}, // leap day
        {{2023, 12, 31, 23, 59, 59, 0, 0}, 1, {2024, 1, 1, 0, 0, 0, 0, 1}},   // new year
        {{2024, 3, 1, 0, 0, 10, 0, 5}, -20, {2024, 2, 29, 23, 59, 50, 0, 4}}, // back over a month
        {{2024, 3, 31, 2, 30, 0, 0, 0}, 3600, {2024, 3, 31, 3, 30, 0, 0, 0}}, // no clock change
    };
    for (const auto& c : cases) {
        const LocalDateTime got = AddSeconds(c.from, c.seconds);
        // A vector lets gtest compare and print the eight fields together.
        const auto fields = [](const LocalDateTime& t) {
            return std::vector<int>{t.year,   t.month,  t.day,         t.hour,
                                    t.minute, t.second, t.millisecond, t.dayOfWeek};
        };
        EXPECT_EQ(fields(got), fields(c.to)) << c.from.day << "+" << c.seconds;
    }
}

} // namespace
} // namespace lokmar
