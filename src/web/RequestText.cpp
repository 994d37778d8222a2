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

// Printable ASCII only and no byte-text token ("<" + two hex digits + ">").
bool IsPlainFieldText(const std::string& text) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; })) {
        return false;
    }
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (at + 3 < text.size() && text[at + 3] == '>' && IsHexText(text.substr(at + 1, 2))) {
            return false;
        }
    }
    return true;
}

// The door-sensor code: "00" (no door sensor), "01" (with one), or empty or holding a blank (keep
// what the handle reports: the job derives the code from the detection it read).
bool IsDoorSensorCode(const std::string& text) {
    return text.empty() || text == "00" || text == "01" || text.find(' ') != std::string::npos;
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

bool IsValidSetHandleRequest(const std::vector<std::string>& fields) {
    if (fields.size() < kSetHandleFields) {
        return false;
    }
    for (std::size_t field = 3; field <= 6; ++field) {
        if (fields[field].size() > kMaxSetHandleText || !IsPlainFieldText(fields[field])) {
            return false;
        }
    }
    return IsDoorSensorCode(fields[kDoorSensorField]) &&
           std::all_of(fields.begin() + kFirstSetHandleCard, fields.end(),
                       [](const std::string& card) { return card.empty() || IsRequestCard(card); });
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
