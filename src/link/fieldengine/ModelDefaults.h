#pragma once

#include "link/fieldengine/InitPanel.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace lokmar {

// Reads one key of section AppModel of Setting.ini; a missing key reads as "0".
using AppModelReader = std::function<std::string(const std::string& key)>;

// Models 9, 10 and 11 form one group with locked sensor, detection and administrator settings.
bool IsPanelModelGroup(int model);

// The model-list entry of model i: i in upper-case hex without leading zeros, ") ", the name.
std::string ModelListEntry(int model, std::string_view name);

// The number before the first ") " of a model-list entry, read as hex; nullopt-like -1 when it is
// not a number.
long long ModelNumberOfEntryText(std::string_view entry);

// The name after the first ") " of a model-list entry, trimmed; empty without ") ".
std::string ModelNameOfEntry(std::string_view entry);

struct ModelChoice {
    int model = 0;                         // n, also the new ModelIndex
    std::array<std::string, 3> parameters; // fresh ModelParameter1..3(n) for the model table
};

// Loads the defaults of the model chosen in the model list into the panel and reports the model
// and its re-read parameters; the caller stores them in ModelIndex and the model table.
ModelChoice LoadInitialPar(InitPanel& panel, std::string_view selectedEntry,
                           const AppModelReader& readAppModel);

} // namespace lokmar
