/*
 * Maps COM port numbers to device paths from one of two sources. Symbolic links in the dosdevices
 * folder are tried first; if they yield no port, the serial devices found under the sysfs folder
 * are sorted and numbered from 1. The public lookups both build on that choice: the port list
 * drops devices that do not exist, while the single lookup keeps them. No result is cached, so
 * each call scans the folders again and sees devices plugged in since.
 */
#include "platform/SerialPortMap.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace lokmar {
namespace {

// Refusing leading zeros gives each number one spelling, so "com7" and "com07" cannot compete. At
// most 9 digits means at most 999999999, which fits an int, so the conversion cannot overflow and
// its result needs no check.
std::optional<int> decimalWithoutLeadingZero(std::string_view digits) {
    if (digits.empty() || digits.front() == '0' || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// A ttyS node exists for every possible 8250 port; only one with a UART behind it has a
// non-zero port type.
bool hasRealUart(const fs::path& ttyEntry) {
    std::error_code error;
    if (!fs::exists(ttyEntry / "device", error)) {
        return false;
    }
    std::ifstream typeFile(ttyEntry / "type");
    int type = 0;
    return typeFile >> type && type != 0;
}

bool hasDevice(const fs::path& ttyEntry) {
    std::error_code error;
    return fs::exists(ttyEntry / "device", error);
}

// Visits the entries of a folder; a missing folder or an entry that cannot be read is skipped.
template <typename Visit> void forEachEntry(const fs::path& folder, Visit visit) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        visit(*entry);
    }
}

struct DeviceFamily {
    std::string_view prefix;
    bool (*present)(const fs::path&);
};
// The position in this array is the first sort key for default numbering, so reordering the rows
// renumbers the ports.
constexpr std::array<DeviceFamily, 3> families{{
    {"ttyS", hasRealUart},
    {"ttyUSB", hasDevice},
    {"ttyACM", hasDevice},
}};

} // namespace

std::optional<int> portNumberFromName(std::string_view name) {
    if (!StartsWithIgnoringAsciiCase(name, "com")) {
        return std::nullopt;
    }
    // The prefix match guarantees three characters, so substr cannot throw. "com" alone leaves no
    // digits and gives nullopt, as does "com256".
    const auto number = decimalWithoutLeadingZero(name.substr(3));
    if (!number || *number < 1 || *number > MaxCommPortNumber) {
        return std::nullopt;
    }
    return number;
}

std::vector<fs::path> defaultSerialDevices(const SerialDeviceSources& sources) {
    // (family rank, device number, name)
    std::vector<std::tuple<std::size_t, int, std::string>> found;
    forEachEntry(sources.sysClassTty, [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        for (std::size_t rank = 0; rank < families.size(); ++rank) {
            const auto& family = families[rank];
            if (name.compare(0, family.prefix.size(), family.prefix) != 0) {
                continue;
            }
            const std::string_view digits = std::string_view(name).substr(family.prefix.size());
            // Device numbers start at 0, which the helper refuses, so "0" is handled apart.
            // "ttyS01" and "ttyS1a" are still rejected.
            const bool isZero = digits == "0";
            const auto number = isZero ? std::optional<int>(0) : decimalWithoutLeadingZero(digits);
            if (number && family.present(entry.path())) {
                found.emplace_back(rank, *number, name);
            }
        }
    });
    // Sorts by family, then by number as a number, so ttyUSB2 comes before ttyUSB10. With ttyS0,
    // ttyS4 and ttyUSB0 present, the ports become 1, 2 and 3.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> devices;
    for (const auto& [rank, number, name] : found) {
        devices.push_back(sources.devFolder / name);
    }
    return devices;
}

SerialPortMap::SerialPortMap(fs::path programFolder, SerialDeviceSources sources)
    : programFolder_(std::move(programFolder)), sources_(std::move(sources)) {}

fs::path SerialPortMap::dosdevicesFolder() const {
    return programFolder_ / "dosdevices";
}

// When two names differ only in case, Wine's own lower-case name wins, then byte order.
std::map<int, fs::path> SerialPortMap::linkedPorts() const {
    std::map<int, std::pair<std::string, fs::path>> chosen;
    forEachEntry(dosdevicesFolder(), [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        const auto number = portNumberFromName(name);
        std::error_code linkError;
        if (!number || !entry.is_symlink(linkError)) {
            return;
        }
        // The pair's first part is false for a lower-case "com" and false sorts first, so "com3"
        // beats "COM3". Between "COM3" and "Com3" the byte order picks "COM3". This makes the
        // choice independent of the order in which the folder is listed.
        const auto rank = [](const std::string& n) {
            return std::make_pair(n != "com" + n.substr(3), n);
        };
        const auto existing = chosen.find(*number);
        if (existing == chosen.end() || rank(name) < rank(existing->second.first)) {
            chosen[*number] = {name, entry.path()};
        }
    });
    std::map<int, fs::path> links;
    // Targets are read only for the chosen names. If a chosen link cannot be read, its port is
    // left out; a rival spelling does not step in.
    for (const auto& [number, link] : chosen) {
        std::error_code error;
        const fs::path target = fs::read_symlink(link.second, error);
        if (!error) {
            links[number] = target.is_relative() ? dosdevicesFolder() / target : target;
        }
    }
    return links;
}

std::map<int, fs::path> SerialPortMap::mappedPorts() const {
    auto links = linkedPorts();
    // The sources are not mixed: a single readable link turns default numbering off, even when its
    // device is absent.
    if (!links.empty()) {
        return links;
    }
    std::map<int, fs::path> numbered;
    int number = 1;
    for (const auto& device : defaultSerialDevices(sources_)) {
        if (number > MaxCommPortNumber) {
            break;
        }
        numbered[number++] = device;
    }
    return numbered;
}

std::map<int, fs::path> SerialPortMap::ports() const {
    auto mapped = mappedPorts();
    // Filtering comes after numbering, so a missing device leaves a gap and does not shift the
    // numbers behind it. A path whose existence cannot be determined is dropped too.
    std::erase_if(mapped, [](const auto& port) {
        std::error_code error;
        return !fs::exists(port.second, error);
    });
    return mapped;
}

std::optional<fs::path> SerialPortMap::devicePath(int port) const {
    // Uses the unfiltered map, so a link to an unplugged device still gives its path and the
    // caller can name it in an error.
    const auto mapped = mappedPorts();
    const auto found = mapped.find(port);
    if (found == mapped.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace lokmar
