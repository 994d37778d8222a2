#include "core/CodeText.h"

#include "core/ByteText.h"

#include <cstdio>

namespace lokmar {
namespace {

// Added to every two-digit piece. Files exchanged between installations decode only with the
// same value, so it never changes.
constexpr int kOffset = 61;

std::string DigitString(std::string_view text) {
    std::string digits;
    digits.reserve(text.size() * 3 + 1);
    char code[4];
    for (char c : text) {
        std::snprintf(code, sizeof code, "%03u", static_cast<unsigned char>(c));
        digits += code;
    }
    if (digits.size() % 2 != 0) {
        digits += '1';
    }
    return digits;
}

// Appends a piece as at least two decimal digits; false when it is negative.
bool AppendPiece(std::string& digits, long piece) {
    if (piece < 0) {
        return false;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%02ld", piece);
    digits += text;
    return true;
}

// The characters whose codes stand in complete groups of three digits.
std::string FromDigitString(const std::string& digits) {
    std::string text;
    for (std::size_t i = 0; i + 3 <= digits.size(); i += 3) {
        const int code = std::stoi(digits.substr(i, 3));
        if (code > 255) {
            return {};
        }
        text += static_cast<char>(code);
    }
    return text;
}

} // namespace

std::string EncryptCodeText(std::string_view text, int mode) {
    if (mode == 0) {
        return std::string(text);
    }
    if (mode != 1 && mode != 2) {
        return {};
    }
    const std::string digits = DigitString(text);
    std::string encoded;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int piece = (digits[i] - '0') * 10 + (digits[i + 1] - '0') + kOffset;
        if (mode == 1) {
            encoded += static_cast<char>(piece);
        } else {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", piece);
            encoded += hex;
        }
    }
    return encoded;
}

std::string DecryptCodeText(std::string_view text, int mode) {
    if (mode == 0) {
        return std::string(text);
    }
    if (mode != 1 && mode != 2) {
        return {};
    }
    std::string digits;
    const std::size_t step = mode == 1 ? 1 : 2;
    for (std::size_t i = 0; i < text.size(); i += step) {
        const long value = mode == 1 ? static_cast<unsigned char>(text[i])
                                     : std::stol(HexToDec(text.substr(i, 2)));
        if (!AppendPiece(digits, value - kOffset)) {
            return {};
        }
    }
    return FromDigitString(digits);
}

} // namespace lokmar
