#pragma once

#include <string>
#include <vector>

namespace lokmar {

// Ports are numbered 1-255, so a longer remembered list cannot name more ports.
inline constexpr int kMaxStoredComPorts = 255;

// The serial ports the settings remember, as stored: the texts of keys Option1 to
// Option<LastPort> of section COM (a missing LastPort remembers none, a larger one is cut at
// kMaxStoredComPorts). Throws std::invalid_argument when LastPort is not a number.
std::vector<std::string> ReadStoredComPorts(const std::string& settingIniPath);

} // namespace lokmar
