#include "web/RequestText.h"

#include "core/ByteText.h"
#include "link/protocol/FrameText.h"

#include <algorithm>

namespace lokmar {

namespace {

constexpr std::size_t kSetHandleFields = 13; // the job reads request fields 3-12 whatever comes
constexpr std::size_t kMaxSetHandleText = 16;
constexpr std::size_t kDoorSensorField = 7;
constexpr std::size_t kFirstSetHandleCard = 8;
constexpr std::size_t kFirstSetHandleUserCard = 13;
constexpr const char* kTextFieldNames[] = {"the zone", "the rack", "the position",
                                           "the new configuration password"};
constexpr std::size_t kPasswordField = 6;

// A value as the error log may show it, in double quotes: a byte outside the printable ASCII
// characters, a "<" and a double quote as byte-text ("<09>"), so no byte can shape the log or end
// the quote; no longer than a line needs.
std::string Quoted(const std::string& value) {
    constexpr std::size_t kShown = 32;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char c : value.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && c != '<' && c != '"') {
            shown += c;
        } else {
            shown += {'<', kHex[byte >> 4], kHex[byte & 0x0F], '>'};
        }
    }
    return shown + (value.size() > kShown ? "...\"" : "\"");
}

// The first byte-text token ("<" + two hex digits + ">") of a text, or nothing.
std::string ByteTextToken(const std::string& text) {
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (at + 3 < text.size() && text[at + 3] == '>' && IsHexText(text.substr(at + 1, 2))) {
            return text.substr(at, 4);
        }
    }
    return {};
}

// What is wrong with a zone, rack, position or password: at most 16 printable ASCII characters
// and no byte-text token. Empty when nothing is. The password's value is never shown.
std::string TextFieldFault(const std::string& name, const std::string& text, bool secret) {
    const std::string what = name + (secret ? " (not shown)" : " " + Quoted(text));
    if (text.size() > kMaxSetHandleText) {
        return what + " is " + std::to_string(text.size()) + " characters long, more than " +
               std::to_string(kMaxSetHandleText);
    }
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; })) {
        return what + " holds a character outside the printable ASCII characters";
    }
    if (const std::string token = ByteTextToken(text); !token.empty()) {
        return what + " holds the byte-text token " + (secret ? std::string("<XX>") : token);
    }
    return {};
}

// The door-sensor code: "00" (no door sensor), "01" (with one), or empty or holding a blank (keep
// what the handle reports: the job derives the code from the detection it read).
bool IsDoorSensorCode(const std::string& text) {
    return text.empty() || text == "00" || text == "01" || text.find(' ') != std::string::npos;
}

// The name of the card a request field carries: fields 8-12 the administrator cards of slots
// 50-54, the fields after them the user cards of slots 0, 1, 2 ...
std::string CardFieldName(std::size_t field) {
    if (field < kFirstSetHandleUserCard) {
        return "the administrator card for slot " +
               std::to_string(50 + field - kFirstSetHandleCard);
    }
    return "the user card for slot " + std::to_string(field - kFirstSetHandleUserCard);
}

} // namespace

std::vector<std::string> SplitRequest(const std::string& request) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma = request.find(','); comma != std::string::npos;
         comma = request.find(',', from)) {
        fields.push_back(request.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(request.substr(from));
    return fields;
}

bool IsRequestCard(const std::string& text) {
    return text.size() == 8 && IsHexText(text);
}

std::string SetHandleRequestFault(const std::vector<std::string>& fields) {
    if (fields.size() < kSetHandleFields) {
        return "it has " + std::to_string(fields.size()) + " fields, fewer than the " +
               std::to_string(kSetHandleFields) + " a setHandle request needs";
    }
    for (std::size_t field = 3; field <= kPasswordField; ++field) {
        const std::string fault =
            TextFieldFault(kTextFieldNames[field - 3], fields[field], field == kPasswordField);
        if (!fault.empty()) {
            return fault;
        }
    }
    if (!IsDoorSensorCode(fields[kDoorSensorField])) {
        return "the door sensor code " + Quoted(fields[kDoorSensorField]) +
               " is neither \"00\" nor \"01\"";
    }
    for (std::size_t field = kFirstSetHandleCard; field < fields.size(); ++field) {
        if (!fields[field].empty() && !IsRequestCard(fields[field])) {
            return CardFieldName(field) + " " + Quoted(fields[field]) +
                   " is not eight upper-case hexadecimal digits";
        }
    }
    return {};
}

bool IsValidSetHandleRequest(const std::vector<std::string>& fields) {
    return SetHandleRequestFault(fields).empty();
}

bool IsSafeTransactionId(const std::string& id) {
    return std::none_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == ',' || byte < 0x20 || byte == 0x7F;
    });
}

bool IsSafeNameText(const std::string& text) {
    return text.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos &&
           text.find("..") == std::string::npos;
}

std::string SetHandleFailLogLine(const std::string& transactionId, const std::string& reason) {
    return "setHandle " + SafeMixXX(transactionId) + " answered fail: " + reason;
}

} // namespace lokmar
