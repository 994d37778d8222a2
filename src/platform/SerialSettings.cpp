/*
 * Turns a text such as "9600,n,8,1" into line settings and checks that the values can go together.
 * Parsing splits at commas, converts the four parts from left to right and stops at the first bad
 * one. The finished settings then go through the same range and combination check that is offered
 * for settings built in code. Errors from that check are reworded to quote the text that was
 * parsed.
 */
#include "platform/SerialSettings.h"

#include "platform/TextTrim.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace lokmar {
namespace {

// A trailing comma adds an empty part and an empty text gives one, so the caller's count check
// catches both. The parts are views into text and must not outlive it.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto comma = text.find(',');
        parts.push_back(TrimSpacesAndTabs(text.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(comma + 1);
    }
}

// The digit check keeps out a minus sign, which from_chars would accept. A number too large for
// int gives nullopt, while leading zeros pass: "09600" is 9600.
std::optional<int> decimal(std::string_view digits) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

struct ParityLetter {
    char letter;
    Parity parity;
};
// Letters are stored in lower case because the parser lowers its input before comparing.
constexpr std::array<ParityLetter, 5> parityLetters{{{'n', Parity::None},
                                                     {'e', Parity::Even},
                                                     {'o', Parity::Odd},
                                                     {'m', Parity::Mark},
                                                     {'s', Parity::Space}}};

struct StopBitsText {
    std::string_view text;
    StopBits stopBits;
};
constexpr std::array<StopBitsText, 3> stopBitsTexts{
    {{"1", StopBits::One}, {"1.5", StopBits::OnePointFive}, {"2", StopBits::Two}}};

[[noreturn]] void fail(std::string_view text, const std::string& why) {
    throw SerialSettingsError("serial settings \"" + std::string(text) + "\": " + why);
}

} // namespace

void validateSerialSettings(const SerialSettings& s) {
    const auto complain = [](const std::string& why) {
        throw SerialSettingsError("serial settings: " + why);
    };
    if (s.baudRate < MinBaudRate || s.baudRate > MaxBaudRate) {
        complain("baud rate " + std::to_string(s.baudRate) + " is outside " +
                 std::to_string(MinBaudRate) + "-" + std::to_string(MaxBaudRate));
    }
    if (s.dataBits < 5 || s.dataBits > 8) {
        complain("data bits must be 5, 6, 7 or 8, not " + std::to_string(s.dataBits));
    }
    // With 5 data bits, 1 or 1.5 stop bits pass; with 6 to 8, 1 or 2 pass.
    if (s.stopBits == StopBits::OnePointFive && s.dataBits != 5) {
        complain("1.5 stop bits need 5 data bits");
    }
    if (s.stopBits == StopBits::Two && s.dataBits == 5) {
        complain("2 stop bits cannot go with 5 data bits (use 1.5)");
    }
}

SerialSettings parseSerialSettings(std::string_view text) {
    const auto parts = splitAtCommas(text);
    if (parts.size() != 4) {
        fail(text, "expected four parts \"baud,parity,data bits,stop bits\", found " +
                       std::to_string(parts.size()));
    }
    SerialSettings settings;

    const auto baud = decimal(parts[0]);
    if (!baud) {
        fail(text, "baud rate \"" + std::string(parts[0]) + "\" is not a decimal number");
    }
    settings.baudRate = *baud;

    // The length is tested first, so an empty part never has its first character read and "none"
    // is not taken for "n". The cast is needed because tolower is undefined for negative char
    // values.
    const auto parity =
        parts[1].size() != 1
            ? parityLetters.end()
            : std::find_if(parityLetters.begin(), parityLetters.end(), [&](const auto& entry) {
                  return entry.letter == std::tolower(static_cast<unsigned char>(parts[1][0]));
              });
    if (parity == parityLetters.end()) {
        fail(text, "parity \"" + std::string(parts[1]) + "\" must be one of n, e, o, m, s");
    }
    settings.parity = parity->parity;

    const auto dataBits = decimal(parts[2]);
    if (!dataBits) {
        fail(text, "data bits \"" + std::string(parts[2]) + "\" is not a number");
    }
    settings.dataBits = *dataBits;

    // Compared as text, not as a number, so "2.0" and "1.50" are refused.
    const auto stop = std::find_if(stopBitsTexts.begin(), stopBitsTexts.end(),
                                   [&](const auto& entry) { return entry.text == parts[3]; });
    if (stop == stopBitsTexts.end()) {
        fail(text, "stop bits \"" + std::string(parts[3]) + "\" must be 1, 1.5 or 2");
    }
    settings.stopBits = stop->stopBits;

    try {
        validateSerialSettings(settings);
    } catch (const SerialSettingsError& error) {
        // Cuts off the prefix that validateSerialSettings puts first, since fail adds its own with
        // the text. The sizeof counts the closing null, hence the minus 1, which leaves 17
        // characters. Both prefixes must stay the same; "9600,n,9,1" then ends in "data bits must
        // be 5, 6, 7 or 8, not 9".
        fail(text, std::string(error.what()).substr(sizeof("serial settings: ") - 1));
    }
    return settings;
}

} // namespace lokmar
