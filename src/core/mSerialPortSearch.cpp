/*
 * Turns the port numbers of a port map into COM names; the overloads without a map build one, for
 * the given folder or the executable's own, and pass it on.
 */
#include "core/mSerialPortSearch.h"

#include "platform/ProgramFolder.h"
#include "platform/SerialPortMap.h"

namespace lokmar {

std::vector<std::string> EnumSerialPorts(const std::filesystem::path& programFolder) {
    return EnumSerialPorts(SerialPortMap(programFolder));
}

std::vector<std::string> EnumSerialPorts(const SerialPortMap& portMap) {
    std::vector<std::string> names;
    for (const auto& [number, device] : portMap.ports()) {
        names.push_back("COM" + std::to_string(number));
    }
    return names;
}

std::vector<std::string> EnumSerialPorts() {
    return EnumSerialPorts(executableFolder());
}

} // namespace lokmar
