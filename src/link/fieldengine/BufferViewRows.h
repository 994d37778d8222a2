#pragma once

#include "core/AppSettings.h"
#include "link/engine/HandleBuffer.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// The buffer view's three lists built from the handle image: the label list List5(6), the value
// list List5(4) and the card list List5(5), in the decoded or the raw view ("RAW Data").
inline constexpr int kBufferViewRowCount = 20;
inline constexpr int kPasswordRow = 9;

using ValueRows = std::array<std::string, kBufferViewRowCount>;
// A row without a value is left as the list holds it.
using ValueRowUpdates = std::array<std::optional<std::string>, kBufferViewRowCount>;

ValueRows LabelRows(bool rawView);
// The value list after a reset: empty rows, the separator in row 11.
ValueRows EmptyValueRows();
// Rows 0-10 and 12-19 from the image; row 11 is never touched, and decoded row 19 is left alone
// while field 01 is shorter than three characters.
ValueRowUpdates FieldValueRows(const HandleBuffer& image, bool rawView, const ModelTable& models);

// The configuration password (field 09) as the value list shows it: masked, never in clear.
std::string MaskedPassword(const std::string& value);

// Card rows "07) ..." for slots 0 to MaxCardAddress (at most 55): the placeholder "-" after a
// reset, or the slots of the image.
std::vector<std::string> InitCardSlotRows(int maxCardAddress);
std::vector<std::string> CardSlotRows(const HandleBuffer& image, bool rawView, int maxCardAddress);

// A card row cut at its first ") ": the slot number and the card text; two empty texts without.
struct CardRowParts {
    std::string slot;
    std::string card;
};
CardRowParts SplitCardRow(const std::string& row);

} // namespace lokmar
