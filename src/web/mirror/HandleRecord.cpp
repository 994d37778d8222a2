/*
 * Turns the handle image into the values that database rows hold: text columns, card links and the
 * cards that may need a holder. The functions read the image without changing it, so they can be
 * called in any order. Slots below 50 count as user cards, the others as administrator cards.
 */
#include "web/mirror/HandleRecord.h"

#include "link/engine/Text.h"
#include "link/protocol/FrameText.h"

#include <algorithm>

namespace lokmar {

namespace {

constexpr int kFirstMasterSlot = 50;
constexpr int kLastMasterSlot = 54;
constexpr std::string_view kEmptySlot = "FFFFFFFF";

// Empty slots keep their place, so a card's position tells its slot: "A", "" and "B" give "A,,B".
// The caller must keep last within the image.
std::string joined(const HandleBuffer& handle, int first, int last) {
    std::string text;
    for (int slot = first; slot <= last; ++slot) {
        if (slot > first) {
            text += ',';
        }
        text += handle.CardSlot[slot];
    }
    return text;
}

CardTable tableOf(int slot) {
    return slot < kFirstMasterSlot ? CardTable::User : CardTable::Master;
}

} // namespace

int LastSlotVisited(int maxCardAddress) {
    return std::min(maxCardAddress, HandleBuffer::kSlotCount - 1);
}

std::string ReaderTypeColumn(const std::string& field01) {
    return field01.starts_with('0') ? "MiFARE" : "Proximity";
}

// Field 01 "01", AdminMode "01" and detection "00" give "11,01"; a detection not yet read gives
// "00" after the comma.
std::string OptionSummaryColumn(const HandleBuffer& handle) {
    return linktext::charAt(handle.HandleField[1], 2) + linktext::charAt(handle.AdminMode, 2) +
           "," + (handle.SensorDetection == "00" ? "01" : "00");
}

std::string MasterCardColumn(const HandleBuffer& handle) {
    return joined(handle, kFirstMasterSlot, kLastMasterSlot);
}

std::string CardDataColumn(const HandleBuffer& handle, int maxCardAddress) {
    return joined(handle, 0, LastSlotVisited(maxCardAddress));
}

// Column numbers run one ahead of the field index (field 2 fills field_data_3), and field 1 feeds
// two columns.
ColumnValues HandleColumns(const HandleBuffer& handle) {
    const auto& field = handle.HandleField;
    return {
        {"field_data_2", ReaderTypeColumn(field[1])},
        {"field_data_3", field[2]},
        {"field_data_4", field[3]},
        {"field_data_5", field[4]},
        {"field_data_6", field[5]},
        {"field_data_7", field[6]},
        {"field_data_8", field[7]},
        {"field_data_9", field[8]},
        {"field_data_10", field[9]},
        {"field_data_11", OptionSummaryColumn(handle)},
        {"sensor_mode", handle.SensorMode},
        {"master_card", MasterCardColumn(handle)},
    };
}

std::vector<CardLink> CardLinks(const HandleBuffer& handle, int maxCardAddress) {
    std::vector<CardLink> links;
    const int last = std::min(maxCardAddress, kLastMasterSlot);
    for (int slot = 0; slot <= last; ++slot) {
        const std::string& card = handle.CardSlot[slot];
        if (card.empty() || card == kEmptySlot || card == "-") {
            continue;
        }
        // Slot 10 becomes "0A" and slot 50 "32"; a card held in two slots gives two links.
        links.push_back({tableOf(slot), card, *hex2(slot)});
    }
    return links;
}

std::vector<CardHolderCard> CardHolderCards(const HandleBuffer& handle, int maxCardAddress) {
    std::vector<CardHolderCard> cards;
    for (int slot = 0; slot <= LastSlotVisited(maxCardAddress); ++slot) {
        const std::string& card = handle.CardSlot[slot];
        // The length test also drops empty slots and "-". A card of another length still gets a
        // link in CardLinks but is not listed here.
        if (card.size() == kEmptySlot.size() && card != kEmptySlot) {
            cards.push_back({tableOf(slot), card});
        }
    }
    return cards;
}

} // namespace lokmar
