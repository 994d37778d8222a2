#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace lokmar {

// Where the machine's serial devices are found; tests point both at temporary trees.
struct SerialDeviceSources {
    std::filesystem::path sysClassTty = "/sys/class/tty";
    std::filesystem::path devFolder = "/dev";
};

inline constexpr int MaxCommPortNumber = 255;

// Port numbers ("COMn") to devices. The folder "dosdevices" of the program folder names ports
// by symbolic links "comN" (any case, as Wine does); when it holds no such link, the machine's
// serial devices are numbered by the default rule of docs/serial-ports.md.
class SerialPortMap {
public:
    explicit SerialPortMap(std::filesystem::path programFolder, SerialDeviceSources sources = {});

    std::filesystem::path dosdevicesFolder() const;

    // Every port whose device exists now, by ascending number, with the device a link points
    // at (a relative link target is taken relative to the dosdevices folder).
    std::map<int, std::filesystem::path> ports() const;

    // The device that port number stands for, present or not; nullopt when no rule names it.
    std::optional<std::filesystem::path> devicePath(int port) const;

private:
    std::map<int, std::filesystem::path> linkedPorts() const;
    std::map<int, std::filesystem::path> mappedPorts() const;

    std::filesystem::path programFolder_;
    SerialDeviceSources sources_;
};

// "com7", "COM7", "Com7" -> 7; nullopt for anything else (leading zeros, 0, above 255).
std::optional<int> portNumberFromName(std::string_view name);

// The machine's serial devices in default numbering order: ttyS with a real UART, then ttyUSB,
// then ttyACM, each by ascending device number.
std::vector<std::filesystem::path> defaultSerialDevices(const SerialDeviceSources& sources);

} // namespace lokmar
