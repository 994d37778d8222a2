/*
 * Spaces out retries with a growing wait; the return values tell the caller when an outage opens
 * or closes.
 */
#include "core/RetryBackoff.h"

#include <algorithm>

namespace lokmar {

RetryBackoff::RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(first), longest_(std::max(first, longest)) {}

bool RetryBackoff::failed(Clock::time_point now) {
    const bool opens = !inOutage();
    // With first 1 s and longest 5 s, one outage waits 1, 2, 4, 5, 5 s.
    wait_ = opens ? first_ : std::min(wait_ * 2, longest_);
    nextTry_ = now + wait_;
    ++failures_;
    return opens;
}

bool RetryBackoff::succeeded() {
    const bool closes = inOutage();
    failures_ = 0;
    wait_ = std::chrono::milliseconds(0);
    return closes;
}

} // namespace lokmar
