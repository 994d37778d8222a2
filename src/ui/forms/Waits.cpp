#include "ui/forms/Waits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lokmar {
namespace {

void pumpEventsUntil(std::chrono::steady_clock::time_point deadline, const Clock& clock) {
    // The heartbeat wakes the event wait regularly so the deadline is seen without spinning.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.start(5);
    while (clock.steadyNow() <= deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

void DelayMs(int ms, const Clock& clock) {
    pumpEventsUntil(clock.steadyNow() + std::chrono::milliseconds(ms), clock);
}

void WaitSeconds(double seconds, const Clock& clock) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return;
    }
    constexpr double longestWait = 1e8; // keeps the deadline inside the clock's range
    const auto span = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, longestWait)));
    pumpEventsUntil(clock.steadyNow() + span, clock);
}

} // namespace lokmar
