/*
 * Checks how a picture such as YYYY-MMM-DD is filled from a date. The picture is upper-cased and
 * its codes are replaced within the text itself, so a later rule can hit letters that an earlier
 * one put in. The fixed date is Saturday, 5 December 2026, 09:07:03, and N stands for minutes
 * because M is the month. The name tables count from 1 and give an empty string outside their
 * range.
 */
#include "core/DateFormat.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

using testing::SaturdayMorning;

TEST(FormatDateText, PicturesForOneFixedDate) {
    const struct {
        const char* picture;
        const char* expected;
    } cases[] = {
        {"YYYY-MMM-DD HH:NN:SS", "2026-Dec-05 09:07:03"},
        {"MMM-DD-YYYY  HH:NN:SS", "Dec-05-2026  09:07:03"},
        {"YYMMDDHHNNSS", "261205090703"},
        {"dd/mm", "05/12"},
        {"DDDD", "Saturday"},
        {"DDD", "Sat"},
        {"W", "7"},
        {"MMM D", "5ec 5"}, // the month name's D is taken by the day rule
        {"MMM DD", "Dec 05"},
        {"DATE D", "5ATE 5"},
        {"YYYY-YY", "2026-YY"}, // only the longest year code is replaced
        {"YYY Y", "026 Y"},
        {"Y", "6"},
        {"H:N:S", "9:7:3"},
        {"M", "2"},
        {"YYYY/MM/DD HH:NN", "2026/12/05 09:07"},
        {"", ""},
        {"x-!", "X-!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateText(SaturdayMorning(), c.picture), c.expected) << c.picture;
    }
}

TEST(FormatDateText, NewYearAndSunday) {
    const LocalDateTime newYear{2027, 1, 1, 0, 0, 0, 0, 5};
    EXPECT_EQ(FormatDateText(newYear, "YYYY-MMM-DD HH:NN:SS"), "2027-Jan-01 00:00:00");
    const LocalDateTime sunday{2026, 12, 6, 23, 59, 59, 0, 0};
    // dayOfWeek 0 becomes W 1. Once DDDD has given the name, DDD falls to the two-digit day rule:
    // 06 and a D left over.
    EXPECT_EQ(FormatDateText(sunday, "DDDD DDD W"), "Sunday 06D 1"); // only DDDD is a name
    EXPECT_EQ(FormatDateText(sunday, "DDD W"), "Sun 1");
    EXPECT_EQ(FormatDateText(sunday, "D"), "6");
}

TEST(DateNames, OutsideTheTablesIsEmpty) {
    EXPECT_EQ(MonthShortName(1), "Jan");
    EXPECT_EQ(MonthShortName(12), "Dec");
    EXPECT_EQ(MonthShortName(13), "");
    EXPECT_EQ(MonthShortName(0), "");
    EXPECT_EQ(WeekdayShortName(0), "");
    EXPECT_EQ(WeekdayShortName(4), "Wed");
    EXPECT_EQ(WeekdayLongName(7), "Saturday");
    EXPECT_EQ(WeekdayLongName(8), "");
}

} // namespace
} // namespace lokmar
