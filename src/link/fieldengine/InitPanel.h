#pragma once

#include <array>
#include <string>

namespace lokmar {

// The "Initialize a handle" panel of the buffer view as data: six option pairs, each writing one
// parameter cell txtPar(n), the administrator-card cells and the two check boxes. The form shows
// it; LoadInitialPar and the option handlers change it; the factory initialisation reads it.
enum class PanelOption { HandlePos, Reader, SensorType, AdminMode, AdminOption, Detection };

struct OptionPair {
    int selected = 0;    // index of the selected button, 0 or 1
    bool enabled = true; // a locked pair and its cell are disabled together
};

// One option pair as designed: its control names, captions, cell and the code each button gives.
struct OptionSpec {
    PanelOption option;
    const char* controlName; // the button array, e.g. "optHandlePos"
    const char* caption0;
    const char* caption1;
    int cell;          // index n of txtPar(n)
    const char* code0; // the cell's text when button 0 is selected
    const char* code1;
};

const std::array<OptionSpec, 6>& PanelOptionSpecs();
const OptionSpec& SpecOf(PanelOption option);

struct InitPanel {
    static constexpr int CellCount = 13; // txtPar(4) to txtPar(12) are used
    static constexpr int MasterCardCount = 5;

    InitPanel(); // the window's design values

    OptionPair& pair(PanelOption option);
    const OptionPair& pair(PanelOption option) const;

    std::array<OptionPair, 6> pairs;
    std::array<std::string, CellCount> txtPar;
    std::array<std::string, MasterCardCount> txtMasterCard;
    bool resetHandleId = true; // chkResetHandleID "Reset Handle ID"
    bool resetCards = true;    // Check2 "Reset Admin && Access Card"
};

// The Click handler of an option button: button 0 clicked while selected gives the first code,
// every other case the second.
void OptionClick(InitPanel& panel, PanelOption option, int index, bool value);

// Selects a button the way the form does: the selection raises the Click handler.
void SelectOption(InitPanel& panel, PanelOption option, int index);

} // namespace lokmar
