/*
 * Checks the comma-separated card lists made from the slots: which slots go in, how unread ones
 * are shown and what happens at the ends of the range. Each slot holds A0000000 plus its own index
 * in hexadecimal, so an entry's text tells which slot it came from.
 */
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "db/CardDataList.h"

namespace lokmar {
namespace {

CardSlots numberedSlots() {
    CardSlots slots;
    for (int i = 0; i < kCardSlotCount; ++i) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", 0xA0000000u + static_cast<unsigned>(i));
        slots[static_cast<std::size_t>(i)] = text;
    }
    return slots;
}

// An empty list has no comma and no entry, so it needs its own case; otherwise entries are commas
// plus one.
std::size_t entries(const std::string& list) {
    return list.empty() ? 0
                        : static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

TEST(CardDataListTest, UserListCoversSlotsUpToMaxWithUnreadSlotsAsEmpty) {
    CardSlots slots = numberedSlots();
    slots[3] = "";
    slots[7] = "-";
    const std::string list = GenCardDataList("0123456789ABCDEF", slots, 54);
    EXPECT_EQ(entries(list), 55u);
    EXPECT_EQ(list.substr(0, 44), "A0000000,A0000001,A0000002,FFFFFFFF,A0000004");
    // An entry takes nine characters with its comma, so slot 7 starts at 63.
    EXPECT_EQ(list.substr(9 * 7, 8), "FFFFFFFF");
    EXPECT_TRUE(list.ends_with(",A0000036"));
}

TEST(CardDataListTest, MasterListCoversSlotsFiftyUpToMax) {
    const CardSlots slots = numberedSlots();
    // Slots 50 to 54 are 32 to 36 in hexadecimal: five entries of eight characters and four commas
    // make 44.
    EXPECT_EQ(GenMasterCardDataList("H", slots, 54),
              "A0000032,A0000033,A0000034,A0000035,A0000036");
    EXPECT_EQ(GenMasterCardDataList("H", slots, 54).size(), 44u);
    // A maximum below slot 50 leaves nothing to list, which is not an error.
    EXPECT_EQ(GenMasterCardDataList("H", slots, 49), "");
    EXPECT_EQ(entries(GenMasterCardDataList("H", slots, 55)), 6u);
}

TEST(CardDataListTest, OnlyAnEmptyHandleIdGivesAnEmptyList) {
    const CardSlots slots = numberedSlots();
    EXPECT_EQ(GenCardDataList("", slots, 54), "");
    EXPECT_EQ(GenMasterCardDataList("", slots, 54), "");
    EXPECT_EQ(entries(GenCardDataList("-", slots, 54)), 55u);
    EXPECT_EQ(entries(GenCardDataList("FFFFFFFFFFFFFFFF", slots, 0)), 1u);
}

TEST(CardDataListTest, MaxBeyondTheLastSlotGivesTheErrorTextNotARead) {
    const CardSlots slots = numberedSlots();
    // Slot 55 is the last one: 56 entries of nine characters, less the comma the last one lacks.
    EXPECT_EQ(GenCardDataList("H", slots, 55).size(), 56u * 9 - 1);
    EXPECT_EQ(GenCardDataList("H", slots, 60),
              "GenCardDataListError=9,Subscript out of range,i=56");
    EXPECT_EQ(GenMasterCardDataList("H", slots, 56),
              "GenMasterCardDataListError=9,Subscript out of range,i=56");
}

TEST(CardDataListTest, DefaultMaximumComesFromTheSettings) {
    const CardSlots slots = numberedSlots();
    // The settings are shared by the whole process, so they are reset before and after to keep 52
    // from reaching other tests.
    appSettings() = {};
    appSettings().MaxCardAddress = 52;
    EXPECT_EQ(entries(GenCardDataList("H", slots)), 53u);
    EXPECT_EQ(GenMasterCardDataList("H", slots), "A0000032,A0000033,A0000034");
    appSettings() = {};
}

} // namespace
} // namespace lokmar
