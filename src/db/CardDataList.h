#pragma once

#include <array>
#include <string>

namespace lokmar {

// The card slots of the handle image (0-49 user cards, 50-54 administrator cards, 55 the last
// slot that exists), eight hexadecimal digits each, "FFFFFFFF" empty, "" not read yet.
inline constexpr int kCardSlotCount = 56;
using CardSlots = std::array<std::string, kCardSlotCount>;

// The card_data list: slots 0 to maxCardAddress joined by ",", a slot holding "" or "-" written
// "FFFFFFFF"; "" when handleId is "". A maxCardAddress beyond the last slot gives
// "GenCardDataListError=9,Subscript out of range,i=56" and never reads past slot 55.
std::string GenCardDataList(const std::string& handleId, const CardSlots& slots,
                            int maxCardAddress);

// The master_card list: the same over slots 50 to maxCardAddress ("" below 50).
std::string GenMasterCardDataList(const std::string& handleId, const CardSlots& slots,
                                  int maxCardAddress);

// The same with maxCardAddress = MaxCardAddress of appSettings().
std::string GenCardDataList(const std::string& handleId, const CardSlots& slots);
std::string GenMasterCardDataList(const std::string& handleId, const CardSlots& slots);

} // namespace lokmar
