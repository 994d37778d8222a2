#pragma once

#include "core/Clock.h"

namespace lokmar {

// Waits that keep the program responsive: timers, clicks and paints go on being delivered (and
// may run code that waits again) until the time is up. Both run on the monotonic clock, so a
// wait neither wraps with a tick counter nor ends early at midnight.
void DelayMs(int ms, const Clock& clock = systemClock());
void WaitSeconds(double seconds, const Clock& clock = systemClock());

} // namespace lokmar
