#pragma once

#include <chrono>

namespace lokmar {

// A local calendar time, as the program shows and stores it.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4; // 0 Sunday .. 6 Saturday
};

// The calendar time `seconds` later (earlier when negative), on the calendar alone: no time zone
// or daylight-saving change is involved. The milliseconds stay; the weekday follows the date.
LocalDateTime AddSeconds(const LocalDateTime& when, int seconds);

// The program's two clocks behind one seam, so that logic can be driven tick by tick in tests:
// a monotonic clock for waiting times and a local wall clock for stamps, logs and generated IDs.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
    virtual LocalDateTime localNow() const = 0;
};

class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override;
    LocalDateTime localNow() const override;
};

// The clock the program runs on unless a caller injects another one.
Clock& systemClock();

} // namespace lokmar
