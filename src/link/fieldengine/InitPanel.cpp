/*
 * Holds the initialisation panel as data and ties each option pair to its parameter cell through
 * one table. Selecting a button sets the pair and then rewrites the cell, so both agree; code that
 * sets a pair directly must refresh the cell itself.
 */
#include "link/fieldengine/InitPanel.h"

#include <cstddef>

namespace lokmar {

const std::array<OptionSpec, 6>& PanelOptionSpecs() {
    // The rows must stay in the order of the PanelOption enumerators, because SpecOf uses the
    // enumerator as index; pairs is indexed the same way.
    static const std::array<OptionSpec, 6> specs{{
        {PanelOption::HandlePos, "optHandlePos", "Front Door", "Rear Door", 10, "front", "rear"},
        {PanelOption::Reader, "Option1", "Mifare", "Proximity", 4, "0", "1"},
        {PanelOption::SensorType, "Option2", "Normal Open", "Normal Close", 5, "00", "01"},
        {PanelOption::AdminMode, "optMasterMode", "disable", "enable", 9, "00", "01"},
        {PanelOption::AdminOption, "optMasterOption", "unavaliable", "available", 7, "0", "1"},
        {PanelOption::Detection, "optMotorMode", "enable", "disabled", 6, "00", "01"},
    }};
    return specs;
}

const OptionSpec& SpecOf(PanelOption option) {
    return PanelOptionSpecs()[static_cast<std::size_t>(option)];
}

InitPanel::InitPanel() {
    pair(PanelOption::AdminOption).selected = 1;
    pair(PanelOption::Detection).selected = 1;
    // Runs after the two selections above so that the cells match them: cell 7 starts as "1" and
    // cell 6 as "01".
    for (const auto& spec : PanelOptionSpecs()) {
        txtPar[spec.cell] = pair(spec.option).selected == 0 ? spec.code0 : spec.code1;
    }
    txtPar[8] = "0A";
    txtPar[11] = "200A000A";
    txtPar[12] = "200A000A";
    txtMasterCard.fill("FFFFFFFF");
}

OptionPair& InitPanel::pair(PanelOption option) {
    return pairs[static_cast<std::size_t>(option)];
}

const OptionPair& InitPanel::pair(PanelOption option) const {
    return pairs[static_cast<std::size_t>(option)];
}

void OptionClick(InitPanel& panel, PanelOption option, int index, bool value) {
    const OptionSpec& spec = SpecOf(option);
    panel.txtPar[spec.cell] = (index == 0 && value) ? spec.code0 : spec.code1;
}

// Ignores the enabled flag, so locked pairs can still be set by code.
void SelectOption(InitPanel& panel, PanelOption option, int index) {
    panel.pair(option).selected = index;
    OptionClick(panel, option, index, true);
}

} // namespace lokmar
