/*
 * Small pure conversions between handle texts and values. Input that does not fit yields a
 * fallback or nullopt, not an exception.
 */
#include "link/fieldengine/FieldText.h"

namespace lokmar {

std::string DetectionSummary(std::string_view detection) {
    return detection == "00" ? "01" : "00";
}

std::string Right(std::string_view text, std::size_t count) {
    return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

std::optional<long long> ParseUpperHex(std::string_view text) {
    // Twelve hex digits are 48 bits, so the sum below cannot overflow a long long.
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

int ModelOfField01(std::string_view field01) {
    if (field01.size() < 3) {
        return 0;
    }
    // Models 10 and 11 are stored as ':' and ';', so "01:" gives 10. Codes outside 0 to 11 fall
    // back to 0.
    const int model = static_cast<unsigned char>(field01[2]) - 48;
    return model >= 0 && model <= 11 ? model : 0;
}

} // namespace lokmar
