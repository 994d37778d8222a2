#pragma once

#include <chrono>

namespace lokmar {

// When to try again something that fails for a while (a database that does not answer): after
// a failure the next try waits, the wait doubling from `first` up to `longest`; a success ends
// the outage and the next failure starts again at `first`. It also tells which failure opens
// an outage, so that an outage is logged once and not once per timer tick.
class RetryBackoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit RetryBackoff(std::chrono::milliseconds first = std::chrono::seconds(2),
                          std::chrono::milliseconds longest = std::chrono::seconds(30));

    // Whether a try is due: always outside an outage, otherwise once the wait has passed.
    bool mayTry(Clock::time_point now) const { return !inOutage() || now >= nextTry_; }

    // Records a failed try that ended at `now`; true when it opens an outage (the failure to
    // log), false for the failures that follow within it.
    bool failed(Clock::time_point now);

    // Records a successful try; true when it closes an outage.
    bool succeeded();

    bool inOutage() const { return failures_ > 0; }
    // The wait that the last failure set; zero outside an outage.
    std::chrono::milliseconds currentWait() const { return wait_; }
    Clock::time_point nextTry() const { return nextTry_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds wait_{0};
    Clock::time_point nextTry_{};
    int failures_ = 0;
};

} // namespace lokmar
