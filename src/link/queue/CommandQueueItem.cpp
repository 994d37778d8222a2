/*
 * Writes and reads the six-character prefix that carries a waiting time ahead of its frame, with
 * one range check shared by both directions.
 */
#include "link/queue/CommandQueueItem.h"

#include <algorithm>
#include <cstdio>

namespace lokmar {

namespace {

constexpr char kItemLetter = 'T';
constexpr char kItemSeparator = ':';
constexpr std::size_t kWaitDigits = 4;
constexpr std::size_t kPrefixLength = 1 + kWaitDigits + 1;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsValidWaitMs(long long waitMs) {
    return waitMs >= kMinWaitMs && waitMs <= kMaxWaitMs;
}

std::optional<std::string> MakeCommandQueueItem(int waitMs, std::string_view frame) {
    if (!IsValidWaitMs(waitMs))
        return std::nullopt;
    // One char more than the prefix, for the terminator snprintf writes; 400 becomes "T0400:". A
    // five-digit time would push the separator out of the buffer.
    char prefix[kPrefixLength + 1];
    std::snprintf(prefix, sizeof prefix, "%c%04d%c", kItemLetter, waitMs, kItemSeparator);
    std::string item(prefix, kPrefixLength);
    item += frame;
    return item;
}

std::optional<ParsedCommandQueueItem> ParseCommandQueueItem(std::string_view item) {
    // The length test must come first, since positions 0 and 5 are read right after it.
    if (item.size() < kPrefixLength || item[0] != kItemLetter || item[5] != kItemSeparator)
        return std::nullopt;
    const std::string_view digits = item.substr(1, kWaitDigits);
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    int waitMs = 0;
    // "0400" runs through 0, 4, 40 and 400.
    for (char digit : digits)
        waitMs = waitMs * 10 + (digit - '0');
    if (!IsValidWaitMs(waitMs))
        return std::nullopt;
    return ParsedCommandQueueItem{waitMs, std::string(item.substr(kPrefixLength))};
}

} // namespace lokmar
