/*
 * Joins a run of card slots into one comma-separated text. Both lists share one loop and differ
 * only in the first slot and in the name an error text carries. The overloads without an address
 * limit read it from the application settings at each call.
 */
#include "db/CardDataList.h"

#include <string_view>

#include "core/AppSettings.h"

namespace lokmar {

namespace {

constexpr int kFirstAdministratorSlot = 50;
constexpr long kSubscriptOutOfRange = 9;

std::string cardList(std::string_view procedure, const std::string& handleId,
                     const CardSlots& slots, int firstSlot, int maxCardAddress) {
    if (handleId.empty()) {
        return {};
    }
    std::string list;
    for (int i = firstSlot; i <= maxCardAddress; ++i) {
        // Tested before the slot is read; on the error the entries joined so far are dropped.
        if (i >= kCardSlotCount) {
            return std::string(procedure) + "Error=" + std::to_string(kSubscriptOutOfRange) +
                   ",Subscript out of range,i=" + std::to_string(i);
        }
        const std::string& card = slots[static_cast<std::size_t>(i)];
        list += ',';
        list += card.empty() || card == "-" ? "FFFFFFFF" : card;
    }
    // Every entry brings its comma in front, so the first character goes. A limit below the first
    // slot leaves the list empty, and substr(1) would throw on that.
    return list.empty() ? list : list.substr(1);
}

} // namespace

std::string GenCardDataList(const std::string& handleId, const CardSlots& slots,
                            int maxCardAddress) {
    return cardList("GenCardDataList", handleId, slots, 0, maxCardAddress);
}

std::string GenMasterCardDataList(const std::string& handleId, const CardSlots& slots,
                                  int maxCardAddress) {
    return cardList("GenMasterCardDataList", handleId, slots, kFirstAdministratorSlot,
                    maxCardAddress);
}

std::string GenCardDataList(const std::string& handleId, const CardSlots& slots) {
    return GenCardDataList(handleId, slots, appSettings().MaxCardAddress);
}

std::string GenMasterCardDataList(const std::string& handleId, const CardSlots& slots) {
    return GenMasterCardDataList(handleId, slots, appSettings().MaxCardAddress);
}

} // namespace lokmar
