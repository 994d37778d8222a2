#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lokmar {

class SerialPortMap;

// The serial ports the system knows, as "COM" and the decimal number (COM1-COM255), in
// ascending number order; empty when there is none. Ports come from the port map of the
// program folder (platform/SerialPortMap.h); a port whose device is missing is not listed.
std::vector<std::string> EnumSerialPorts(const std::filesystem::path& programFolder);

// The same from a given port map.
std::vector<std::string> EnumSerialPorts(const SerialPortMap& portMap);

// The same for the executable's own folder.
std::vector<std::string> EnumSerialPorts();

} // namespace lokmar
