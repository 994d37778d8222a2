#pragma once

// The pace of the handle link as the simulated handle sees it.
#include "sim/SimulatedHandle.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace lokmar::road {

// The longest time without a frame reaching the handle between from and to, edges included:
// the longest the program's link stood still in that time.
inline std::chrono::steady_clock::duration
LongestFrameGap(const std::vector<sim::ReceivedFrame>& frames,
                std::chrono::steady_clock::time_point from,
                std::chrono::steady_clock::time_point to) {
    auto last = from;
    std::chrono::steady_clock::duration longest{0};
    for (const sim::ReceivedFrame& frame : frames) {
        if (frame.at < from || frame.at > to) {
            continue;
        }
        longest = std::max(longest, frame.at - last);
        last = frame.at;
    }
    return std::max(longest, to - last);
}

} // namespace lokmar::road
