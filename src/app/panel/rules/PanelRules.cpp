/*
 * Small rules for the panel's check boxes, the administrator card option and the model list,
 * worked out from values alone without touching a widget.
 */
#include "app/panel/rules/PanelRules.h"

#include "link/engine/Text.h"

namespace lokmar {

std::optional<CheckValue> OtherBoxOfPair(CheckValue now) {
    switch (now) {
    case CheckValue::Ticked:
        return CheckValue::Cleared;
    case CheckValue::Cleared:
        return CheckValue::Ticked;
    default:
        return std::nullopt;
    }
}

CardMode CardModeAfterClick(int index, CheckValue now) {
    if (now == CheckValue::Grayed)
        return CardMode::Unchanged;
    const bool ticked = now == CheckValue::Ticked;
    // Ticking box 1 and clearing box 0 both select dual: (1 == 1) == true holds, and so does (0 ==
    // 1) == false. The other two cases give normal.
    const bool dual = (index == 1) == ticked;
    return dual ? CardMode::Dual : CardMode::Normal;
}

bool HasAdminCardOption(const std::string& field1) {
    const std::string trimmed = linktext::trimBlanks(field1);
    return trimmed.size() >= 2 && trimmed[1] == '1';
}

std::string AdminCardBoxText(const std::string& cardSlot50) {
    if (cardSlot50.size() == 8 && cardSlot50 != "FFFFFFFF")
        return cardSlot50;
    return {};
}

std::vector<std::string> ModelListEntries(const std::vector<std::string>& modelName) {
    std::vector<std::string> entries;
    // Entry 0 is passed over, and the number shown is the index itself: with model 2 unnamed, the
    // list goes from "1)" to "3)".
    for (std::size_t i = 1; i <= 20 && i < modelName.size(); ++i) {
        if (!modelName[i].empty())
            entries.push_back(std::to_string(i) + ") " + modelName[i]);
    }
    return entries;
}

} // namespace lokmar
