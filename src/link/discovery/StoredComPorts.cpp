/*
 * Reads the remembered port texts from the settings file, with a stored count deciding how many
 * numbered keys are read.
 */
#include "link/discovery/StoredComPorts.h"

#include "core/Ini.h"
#include "link/discovery/PortDiscovery.h"

#include <algorithm>
#include <stdexcept>

namespace lokmar {

std::vector<std::string> ReadStoredComPorts(const std::string& settingIniPath) {
    const std::string lastPort = ReadIniValue("COM", "LastPort", settingIniPath);
    const std::optional<int> count = PortNumberFromText(lastPort);
    if (!count) {
        throw std::invalid_argument("section COM, key LastPort: not a number: " + lastPort);
    }
    std::vector<std::string> entries;
    // Keys count from 1: LastPort 3 reads Option1 to Option3, 0 reads none, and 300 stops at
    // Option255.
    for (int n = 1; n <= std::min(*count, kMaxStoredComPorts); ++n) {
        entries.push_back(ReadIniValue("COM", "Option" + std::to_string(n), settingIniPath));
    }
    return entries;
}

} // namespace lokmar
