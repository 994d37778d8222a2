/*
 * Plays the handle's side of the protocol on a HandleState that the caller owns. answerCommand
 * splits the body into head and parameters, looks the head up in the commands table, checks the
 * parameter length and calls the row's handler. The handler reads or changes the state and gives
 * the reply data, or nullopt for silence; replyLine then frames the data. Handlers cut their
 * parameters without checking the length themselves, so they depend on the limits in their row.
 */
#include "sim/HandleResponder.h"

#include <algorithm>
#include <array>

namespace lokmar::sim {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

std::string hex2(std::size_t value) {
    // Only the low eight bits are shown: 16 gives "10", and 256 would give "00".
    return {hexDigits[(value >> 4) & 0xF], hexDigits[value & 0xF]};
}

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool allUpperHex(std::string_view text) {
    // True for an empty text as well; the length is settled by the table before a handler asks.
    return std::all_of(text.begin(), text.end(), isUpperHex);
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field or slot number: exactly two upper-case hexadecimal digits below the limit.
std::optional<std::size_t> number(std::string_view digits, int limit) {
    // Both checks must come before the lookup: the size because two characters are read, the
    // digits because find returns npos for a character it does not hold. "0A" gives 0 * 16 + 10 =
    // 10.
    if (digits.size() != 2 || !allUpperHex(digits)) {
        return std::nullopt;
    }
    const auto value = static_cast<std::size_t>(std::string_view(hexDigits).find(digits[0]) * 16 +
                                                std::string_view(hexDigits).find(digits[1]));
    if (value >= static_cast<std::size_t>(limit)) {
        return std::nullopt;
    }
    return value;
}

bool isOnOff(std::string_view value) {
    return value == "00" || value == "01";
}

// What a command does to the handle; nullopt = the handle stays silent. On success the data
// of the reply (empty for an acknowledgement).
using Handler = std::optional<std::string> (*)(std::string_view params, HandleState& state);

// The limits are inclusive and count characters, not bytes.
struct Command {
    std::string_view head;
    std::size_t minParams;
    std::size_t maxParams;
    Handler handle;
};

std::optional<std::string> acknowledged() {
    // An empty string is still a value, so the command is answered with data length "00"; nullopt
    // would mean no reply.
    return std::string();
}

// The first row with a matching head is used, so heads have to be unique. The size is part of the
// type and must be raised when a row is added.
const std::array<Command, 16> commands{{
    {"7101", 2, 2,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         const auto field = number(p, HandleFieldCount);
         return field ? std::optional(s.fields[*field]) : std::nullopt;
     }},
    {"6109", 18, 18,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         const auto field = number(p.substr(0, 2), HandleFieldCount);
         if (!field) {
             return std::nullopt;
         }
         // Two of the 18 characters are the field number; the other 16 are stored as they come,
         // without a check for hexadecimal.
         s.fields[*field] = std::string(p.substr(2));
         return acknowledged();
     }},
    {"5101", 2, 2,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         const auto slot = number(p, HandleSlotCount);
         return slot ? std::optional(s.slots[*slot]) : std::nullopt;
     }},
    {"4105", 10, 10,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         const auto slot = number(p.substr(0, 2), HandleSlotCount);
         if (!slot) {
             return std::nullopt;
         }
         // The slot keeps the 8 characters after its number, also unchecked.
         s.slots[*slot] = std::string(p.substr(2));
         return acknowledged();
     }},
    {"1500", 0, 0,
     [](std::string_view, HandleState& s) -> std::optional<std::string> { return s.sensorType; }},
    {"1301", 2, 2,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         if (!isOnOff(p)) {
             return std::nullopt;
         }
         s.sensorType = std::string(p);
         return acknowledged();
     }},
    {"8100", 0, 0,
     [](std::string_view, HandleState& s) -> std::optional<std::string> {
         return s.lastPresentedCard;
     }},
    {"1900", 0, 0,
     [](std::string_view, HandleState& s) -> std::optional<std::string> {
         return s.sensorDetection;
     }},
    {"1701", 2, 2,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         if (!isOnOff(p)) {
             return std::nullopt;
         }
         s.sensorDetection = std::string(p);
         return acknowledged();
     }},
    {"1104", 8, 8,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         if (!allUpperHex(p)) {
             return std::nullopt;
         }
         s.motorParameter = std::string(p);
         return acknowledged();
     }},
    {"1B00", 0, 0,
     [](std::string_view, HandleState& s) -> std::optional<std::string> { return s.adminMode; }},
    // Mode and a timeout text whose length the sender chooses ("0A", or eight characters).
    {"1A02", 2, 18,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         if (!isOnOff(p.substr(0, 2))) {
             return std::nullopt;
         }
         // With the minimum of 2 parameters the timeout is empty, which is accepted.
         s.adminTimeout = std::string(p.substr(2));
         std::string timeout = s.adminTimeout.substr(0, 2);
         // Fills a short timeout with zeros on the right: "0A" stays, "5" becomes "50" and an
         // empty one "00". Mode "01" with "0A" is then kept as "010A", four characters like those
         // that 1A01 stores.
         timeout.resize(2, '0');
         s.adminMode = std::string(p.substr(0, 2)) + timeout;
         return acknowledged();
     }},
    {"1A01", 4, 4,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         s.adminMode = std::string(p);
         return acknowledged();
     }},
    {"1C06", 12, 12,
     [](std::string_view p, HandleState& s) -> std::optional<std::string> {
         // Checks for digits only; whether the twelve of them form a real date and time is not
         // looked at.
         if (!allDigits(p)) {
             return std::nullopt;
         }
         s.clock = std::string(p);
         return acknowledged();
     }},
    {"1D00", 0, 0, [](std::string_view, HandleState&) { return acknowledged(); }},
    {"9200", 0, 0,
     [](std::string_view, HandleState& s) {
         s.factoryReset();
         return acknowledged();
     }},
}};

} // namespace

std::string replyLine(std::string_view code, std::string_view data, const ReplyShape& shape) {
    // For code 15 and data "01" the line becomes STX DC1, "15", "15", "02", "01", ETX CR LF.
    std::string line = "\x02\x11";
    line += code;
    if (code == "1C") {
        // The clock status takes the place of the repeated code, so wrongRepeatedCode has no
        // effect on a 1C reply.
        line += shape.clockStatus;
    } else {
        line += shape.wrongRepeatedCode ? std::string_view("00") : code;
    }
    if (code == "71" && shape.shortFieldReply) {
        // One raw byte replaces the two length characters, which makes the line one character
        // shorter. It is fixed and does not follow the size of the data.
        line += '\x10';
    } else {
        line += hex2(data.size());
    }
    line += data;
    line += "\x03\r\n";
    return line;
}

std::optional<std::string> answerCommand(std::string_view body, HandleState& state,
                                         const ReplyShape& shape) {
    // Taking the parameters from position 4 would throw on a shorter body. Exactly four characters
    // are fine and give empty parameters.
    if (body.size() < 4) {
        return std::nullopt;
    }
    const std::string_view head = body.substr(0, 4);
    const std::string_view params = body.substr(4);
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& c) { return c.head == head; });
    // The test for the end has to stand first, because the other two read the row that was found.
    if (command == commands.end() || params.size() < command->minParams ||
        params.size() > command->maxParams) {
        return std::nullopt;
    }
    const auto data = command->handle(params, state);
    if (!data) {
        return std::nullopt;
    }
    // The reply code is the first half of the head: "7101" is answered with "71". By now the
    // handler has already changed the state, and shape affects only the line.
    return replyLine(head.substr(0, 2), *data, shape);
}

} // namespace lokmar::sim
