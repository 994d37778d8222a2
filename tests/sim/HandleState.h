#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lokmar::sim {

inline constexpr int HandleFieldCount = 12; // fields 00-0B
inline constexpr int HandleSlotCount = 56;  // card slots 0-55
inline constexpr std::size_t FieldLength = 16;
inline constexpr std::size_t SlotLength = 8;

inline const std::string UnsetField(FieldLength, 'F');
inline const std::string EmptySlot(SlotLength, 'F');

// Everything a handle keeps, as it sends it on the wire. A fresh state is a handle whose
// fields were never set and whose slots are all empty.
struct HandleState {
    std::array<std::string, HandleFieldCount> fields;
    std::array<std::string, HandleSlotCount> slots;
    std::string sensorType = "00";      // "00" normal open, "01" normal close
    std::string sensorDetection = "00"; // "00" detection on, "01" off
    std::string adminMode = "0000";     // as read with 1B00: mode (2) + timeout (2)
    std::string adminTimeout;           // timeout text of the last 1A02, as sent
    std::string lastPresentedCard = "FFFFFFFF";
    std::string motorParameter = "00000000";
    std::string clock; // the last "YYMMDDHHNNSS" set with 1C06; empty when never set

    HandleState();

    // Stores a value as the handle holds it: padded with blanks or cut to 16 characters.
    void setField(int field, std::string_view value);
    // The 16 characters of a field without the blanks around them.
    std::string fieldText(int field) const;
    // What a factory reset leaves: configuration and cards gone; the reader and model
    // (01), the serial number (03) and the firmware version (0B) stay.
    void factoryReset();
};

} // namespace lokmar::sim
