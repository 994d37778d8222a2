#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// The three states a panel check box can hold; Grayed is the indeterminate state.
enum class CheckValue { Cleared = 0, Ticked = 1, Grayed = 2 };

// Exclusive pair (door sensor, handle position): after a box of the pair changed to `now`, the
// value the other box must take, or nothing for a grayed box. Exactly one box stays ticked.
std::optional<CheckValue> OtherBoxOfPair(CheckValue now);

// Card-mode pair: which mode a click on box `index` (0 normal, 1 dual) now selects.
enum class CardMode { Unchanged, Dual, Normal };
CardMode CardModeAfterClick(int index, CheckValue now);

// The administrator-card option: the 2nd character of the trimmed field 01 is "1".
bool HasAdminCardOption(const std::string& field1);

// What the administrator card box shows when dual card is ticked: the stored administrator
// card when it is a real card number (8 characters, not "FFFFFFFF"), else nothing.
std::string AdminCardBoxText(const std::string& cardSlot50);

// Entries of the model list: "n) name" for each named model 1..20, in order.
std::vector<std::string> ModelListEntries(const std::vector<std::string>& modelName);

} // namespace lokmar
