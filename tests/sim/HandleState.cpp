/*
 * Keeps field values at the fixed width they have on the wire: setField pads or cuts them on the
 * way in, and fieldText strips the blanks for comparison as text.
 */
#include "sim/HandleState.h"

namespace lokmar::sim {

HandleState::HandleState() {
    fields.fill(UnsetField);
    slots.fill(EmptySlot);
}

void HandleState::setField(int field, std::string_view value) {
    // Cut first, then padded: "Name" becomes its 4 characters and 12 blanks.
    std::string stored(value.substr(0, FieldLength));
    stored.resize(FieldLength, ' ');
    fields.at(static_cast<std::size_t>(field)) = stored;
}

std::string HandleState::fieldText(int field) const {
    const std::string& value = fields.at(static_cast<std::size_t>(field));
    const auto first = value.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

void HandleState::factoryReset() {
    // The defaults are taken from a new state, so they are defined in one place; clock keeps its
    // value.
    const HandleState fresh;
    for (int field = 0; field < HandleFieldCount; ++field) {
        if (field != 0x01 && field != 0x03 && field != 0x0B) {
            fields[static_cast<std::size_t>(field)] = UnsetField;
        }
    }
    slots = fresh.slots;
    sensorType = fresh.sensorType;
    sensorDetection = fresh.sensorDetection;
    adminMode = fresh.adminMode;
    adminTimeout.clear();
    lastPresentedCard = fresh.lastPresentedCard;
    motorParameter = fresh.motorParameter;
}

} // namespace lokmar::sim
