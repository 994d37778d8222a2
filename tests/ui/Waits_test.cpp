/*
 * Checks the blocking waits DelayMs and WaitSeconds, once against real time and otherwise against
 * a clock that moves only when it is read. Each reading of that clock is worth 10 ms, so a wait
 * can be judged by the readings it took and not by how long the test ran.
 */
#include "UiTestSupport.h"

#include "ui/forms/Waits.h"

#include <QElapsedTimer>
#include <QTimer>

namespace lokmar {
namespace {

// A monotonic clock that moves 10 ms per reading, with the wall clock just before midnight.
class SteppingClock final : public Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override {
        ++readings;
        now += std::chrono::milliseconds(10);
        return now;
    }
    LocalDateTime localNow() const override { return {2026, 12, 31, 23, 59, 56, 0, 4}; }
    mutable int readings = 0;
    mutable std::chrono::steady_clock::time_point now{};
};

TEST(Waits, DelayMsWaitsItsTimeWhileTimersKeepFiring) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    QElapsedTimer elapsed;
    elapsed.start();
    DelayMs(300);
    EXPECT_GE(elapsed.elapsed(), 300);
    // A 50 ms timer could fire up to six times in 300 ms; asking for three leaves room on a loaded
    // machine.
    EXPECT_GE(ticks, 3) << "events are delivered during the wait";
}

TEST(Waits, WaitSecondsRunsOnTheMonotonicClockAcrossMidnight) {
    SteppingClock clock;
    WaitSeconds(1, clock);
    // One second at 10 ms a reading takes about 100 readings. The wall clock stands still at
    // 23:59:56, so a wait measured on it would not end.
    EXPECT_GE(clock.readings, 100) << "a wait begun before midnight still lasts its second";
}

TEST(Waits, NothingToWaitForReturnsAtOnce) {
    SteppingClock clock;
    WaitSeconds(0, clock);
    WaitSeconds(-3, clock);
    WaitSeconds(std::numeric_limits<double>::quiet_NaN(), clock);
    EXPECT_EQ(clock.readings, 0);
    DelayMs(-5, clock);
    EXPECT_LE(clock.readings, 2);
}

} // namespace
} // namespace lokmar
