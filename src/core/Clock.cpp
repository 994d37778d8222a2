/*
 * Reads the system's monotonic and wall clocks and does calendar arithmetic by converting to a
 * second count and back.
 */
#include "core/Clock.h"

#include <ctime>

namespace lokmar {

std::chrono::steady_clock::time_point SystemClock::steadyNow() const {
    return std::chrono::steady_clock::now();
}

LocalDateTime SystemClock::localNow() const {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto sinceEpoch = now.time_since_epoch();
    // The remainder keeps just the part below a second: 1500 ms since the epoch gives 500.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    return LocalDateTime{
        parts.tm_year + 1900, parts.tm_mon + 1,         parts.tm_mday, parts.tm_hour, parts.tm_min,
        parts.tm_sec,         static_cast<int>(millis), parts.tm_wday};
}

LocalDateTime AddSeconds(const LocalDateTime& when, int seconds) {
    std::tm parts{};
    parts.tm_year = when.year - 1900;
    parts.tm_mon = when.month - 1;
    parts.tm_mday = when.day;
    parts.tm_hour = when.hour;
    parts.tm_min = when.minute;
    // The seconds may leave 0-59 here; timegm carries them over. 23:59:50 plus 15 gives second 65,
    // which comes out as 00:00:05 on the next day, with month, year and weekday following.
    parts.tm_sec = when.second + seconds;
    // timegm/gmtime only normalise the calendar here.
    const std::time_t normalised = ::timegm(&parts);
    std::tm out{};
    ::gmtime_r(&normalised, &out);
    return LocalDateTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,      out.tm_hour,
                         out.tm_min,         out.tm_sec,     when.millisecond, out.tm_wday};
}

Clock& systemClock() {
    // Built on the first call and shared by later callers.
    static SystemClock clock;
    return clock;
}

} // namespace lokmar
