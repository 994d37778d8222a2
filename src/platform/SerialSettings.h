#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lokmar {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

// Line settings of a serial port, as written in a settings string such as "9600,n,8,1".
struct SerialSettings {
    int baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const SerialSettings&) const = default;
};

class SerialSettingsError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr int MinBaudRate = 50;
inline constexpr int MaxBaudRate = 4000000;

// Parses "baud,parity,data,stop": baud a decimal rate, parity one of n e o m s (either case),
// data bits 5-8, stop bits 1, 1.5 or 2. Blanks around each part are ignored. 1.5 stop bits
// exist only with 5 data bits and 2 stop bits only with 6-8, as on a UART.
// Throws SerialSettingsError naming the part that is wrong.
SerialSettings parseSerialSettings(std::string_view text);

// Checks the combination rules above on settings built in code; throws SerialSettingsError.
void validateSerialSettings(const SerialSettings& settings);

} // namespace lokmar
