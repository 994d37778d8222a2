#pragma once

#include "link/engine/HandleBuffer.h"

#include <string>
#include <utility>
#include <vector>

namespace lokmar {

// How the handle image becomes database rows: the columns of tbhandle_connected and tbhandle,
// the card-to-handle links and the cards that may need a placeholder card holder. Values are
// stored exactly as HandleBuffer holds them.

using ColumnValues = std::vector<std::pair<std::string, std::string>>;

// The columns tbhandle and tbhandle_connected share, without handle_id: field_data_2 to
// field_data_11, sensor_mode and master_card, in that order.
ColumnValues HandleColumns(const HandleBuffer& handle);

// field_data_2: "MiFARE" when field 01 begins with "0", else "Proximity".
std::string ReaderTypeColumn(const std::string& field01);

// field_data_11: administrator-card option (2nd character of field 01), administrator mode
// (2nd character of AdminMode), ",", then "01" when detection is on ("00"), else "00".
std::string OptionSummaryColumn(const HandleBuffer& handle);

// master_card: slots 50-54 joined by ",", always five entries, as read.
std::string MasterCardColumn(const HandleBuffer& handle);

// card_data: slots 0 to maxCardAddress joined by ",", as read (a slot not read is empty).
// Slots beyond the handle image are not listed.
std::string CardDataColumn(const HandleBuffer& handle, int maxCardAddress);

// The link tables: user slots 0-49 in linkcardtohandle, administrator slots 50-54 in
// linkmastertohandle.
enum class CardTable { User, Master };

struct CardLink {
    CardTable table;
    std::string cardId;
    std::string cardAddress; // the slot as two upper-case hexadecimal digits
};

// One link for every slot from 0 to maxCardAddress (at most 54) holding a card: not empty,
// not "FFFFFFFF", not "-".
std::vector<CardLink> CardLinks(const HandleBuffer& handle, int maxCardAddress);

struct CardHolderCard {
    CardTable table; // tbuser for slots 0-49, tbmaster for slots 50 and up
    std::string cardId;
};

// The cards a placeholder card holder may be needed for: slots 0 to maxCardAddress whose card
// number is exactly eight characters and not "FFFFFFFF", in slot order.
std::vector<CardHolderCard> CardHolderCards(const HandleBuffer& handle, int maxCardAddress);

// The last slot a loop up to maxCardAddress may visit.
int LastSlotVisited(int maxCardAddress);

} // namespace lokmar
