#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// One entry of the outbound queue: "T", the waiting time in milliseconds as four digits, ":" and
// the frame in byte-text, e.g. "T0400:<11><02>710100<03><0D><0A>". Four digits carry 1-9999 ms;
// a time outside that range would shift the frame, so no item is made for it.
inline constexpr int kMinWaitMs = 1;
inline constexpr int kMaxWaitMs = 9999;

struct ParsedCommandQueueItem {
    int waitMs = 0;
    std::string frame; // everything after the six-character prefix
};

bool IsValidWaitMs(long long waitMs);

// The item text; nothing when the waiting time is outside 1-9999.
std::optional<std::string> MakeCommandQueueItem(int waitMs, std::string_view frame);

// The waiting time (characters 2-5) and the frame (after character 6) of an item; nothing when
// the item is not of that form or its time is 0 (the emulation ring queues bare slot numbers).
std::optional<ParsedCommandQueueItem> ParseCommandQueueItem(std::string_view item);

} // namespace lokmar
