#pragma once

#include "platform/ProcessEntry.h"
#include "starter/machine/StarterPorts.h"

#include <filesystem>
#include <vector>

namespace lokmar::starter {

// At most this many monitored programs: entries beyond are not read.
inline constexpr int kMaxMonitored = 10;

// The monitored programs of section Monitoring: entry i + 1 of Count, its path relative to
// the main program's folder, which is the folder above the starter's. Entries written with
// "\" (as installers of old wrote them) are read with "/". A Count that is missing, no number
// or negative gives none; one above the table gives the table's size.
std::vector<ProcessEntry> ReadMonitoredPrograms(const RestartIni& ini,
                                                const std::filesystem::path& starterFolder);

// A decimal whole number of 16 bits, trimmed; 0 for anything else (a missing key reads "0").
int SmallNumber(std::string_view text);

} // namespace lokmar::starter
