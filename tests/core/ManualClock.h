#pragma once

#include "core/Clock.h"

#include <deque>

namespace lokmar::testing {

// A clock the test sets by hand. Queued readings are handed out first, one per localNow() call,
// so a test can make two reads of one operation fall on either side of an hour.
class ManualClock final : public Clock {
public:
    explicit ManualClock(LocalDateTime now) : now_(now) {}

    void Set(LocalDateTime now) { now_ = now; }
    void QueueReading(LocalDateTime reading) { queued_.push_back(reading); }
    void AdvanceSeconds(int seconds) {
        now_.second += seconds;
        now_.minute += now_.second / 60;
        now_.second %= 60;
        now_.hour += now_.minute / 60;
        now_.minute %= 60;
    }

    std::chrono::steady_clock::time_point steadyNow() const override { return {}; }
    LocalDateTime localNow() const override {
        if (!queued_.empty()) {
            const LocalDateTime reading = queued_.front();
            queued_.pop_front();
            return reading;
        }
        return now_;
    }

private:
    LocalDateTime now_;
    mutable std::deque<LocalDateTime> queued_;
};

// Saturday 5 December 2026, 09:07:03.
inline LocalDateTime SaturdayMorning() {
    return LocalDateTime{2026, 12, 5, 9, 7, 3, 0, 6};
}

} // namespace lokmar::testing
