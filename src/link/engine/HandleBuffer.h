#pragma once

#include <array>
#include <string>

namespace lokmar {

// The image of the handle on the bus as last read. Every member is text; the empty text means
// "not read" (for a field also "unset": sixteen "F" characters are stored as the empty text).
// Only the reply parser fills it; the handle discovery clears it.
struct HandleBuffer {
    static constexpr int kFieldCount = 12; // fields 00-0B; field 00 is the handle ID
    static constexpr int kSlotCount = 56;  // slots 0-49 user cards, 50-54 administrator cards

    std::array<std::string, kFieldCount> HandleField;
    std::array<std::string, kSlotCount> CardSlot;
    std::string SensorMode;        // "00" Normal Open, "01" Normal Close
    std::string SensorDetection;   // "00" detection on, "01" off
    std::string AdminMode;         // four characters as read; first two "01" on, "00" off
    std::string LastPresentedCard; // eight characters, "FFFFFFFF" when none
};

// Card slot whose read ends every read or write sequence of the program.
inline constexpr int kBatchEndSlot = 54;
// Last card slot that any command addresses.
inline constexpr int kLastAddressableSlot = 54;

// The model number that field 01 names: its 3rd character's code minus 48 (":" is 10), 0 when
// the character is missing or the number lies outside 0-11.
int ModelOfField01(const std::string& field01);

// Models 9, 10 and 11 have passcodes and calendar sync and a panel layout of their own.
inline bool IsModel9to11(int model) {
    return model >= 9 && model <= 11;
}

// A card slot as a card box shows it: empty for "FFFFFFFF", else the slot as the handle holds it.
std::string ShownCardNumber(const std::string& cardSlot);

} // namespace lokmar
