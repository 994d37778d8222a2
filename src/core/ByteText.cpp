/*
 * Turns raw bytes into escaped text and back, and converts between hex digits and decimal numbers.
 * EscapeAt decides for each reader whether four characters form one escape, and AppendEscape
 * writes each newly made one, so the two must agree on the form. The readers walk left to right,
 * four characters on for an escape and one otherwise. Failures take two ways: CBytetoXX and
 * CPureXXtoBytes report to TrapError and return empty text, while DecToHex throws.
 */
#include "core/ByteText.h"

#include "core/ErrorTrap.h"
#include "core/HexDigits.h"
#include "platform/TextTrim.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace lokmar {
namespace {

constexpr std::string_view kModule = "GeneralFunction";

int DigitValue(char c) {
    return HexValueOf(c, HexLetters::UpperCase);
}

// Space (0x20) and DEL (0x7F) fall just outside the range and so travel as escapes.
bool IsPrintableMix(unsigned char byte) {
    return byte >= 0x21 && byte <= 0x7E;
}

void AppendEscape(std::string& out, unsigned char byte) {
    out += '<';
    out += kUpperHexDigits[byte >> 4];
    out += kUpperHexDigits[byte & 0x0F];
    out += '>';
}

// The byte of the escape that begins at position i, or -1 when none begins there.
int EscapeAt(std::string_view text, std::size_t i) {
    // The length test comes first so that text[i + 3] is never read past the end: in a text of 4
    // characters only i = 0 passes.
    if (i + 3 >= text.size() || text[i] != '<' || text[i + 3] != '>') {
        return -1;
    }
    const int high = DigitValue(text[i + 1]);
    const int low = DigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
        return -1;
    }
    return high * 16 + low;
}

} // namespace

int HexDigitValue(std::string_view digit) {
    return digit.size() == 1 ? DigitValue(digit[0]) : -1;
}

int HexPairToByte(std::string_view pair) {
    // Both digits must be there: a lone "9" gives 16 x 9 - 1 = 143, and an empty pair makes
    // substr(1, 1) throw std::out_of_range.
    return 16 * HexDigitValue(pair.substr(0, 1)) + HexDigitValue(pair.substr(1, 1));
}

bool IsHexText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (DigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

std::string HexToDec(std::string_view hex) {
    double value = 0;
    double place = 1;
    // Runs from the last digit, the place value growing by 16: "1F" gives 15 x 1 + 1 x 16 = 31.
    // The sum is a double, so beyond 2^53 low digits may be rounded.
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        value += DigitValue(*it) * place;
        place *= 16;
    }
    // The largest finite double prints as 309 digits, so the buffer has room for it.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string DecToHex(std::string_view decimal) {
    const std::string_view digits = TrimSpaces(decimal);
    // Ten digits are enough for 2147483647 and keep stoll from overflowing; leading zeros count
    // towards the ten.
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        throw std::invalid_argument("Type mismatch: '" + std::string(decimal) +
                                    "' is no whole number");
    }
    long long value = std::stoll(std::string(digits));
    if (value > 2147483647LL) {
        throw std::out_of_range("Overflow: " + std::string(digits));
    }
    std::string hex;
    // The body runs once even for 0, which gives "0" rather than an empty text.
    do {
        hex.insert(hex.begin(), kUpperHexDigits[value % 16]);
        value /= 16;
    } while (value > 0);
    return hex;
}

std::string CStringToMixXX(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() * 2);
    for (char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsPrintableMix(byte)) {
            out += c;
        } else {
            AppendEscape(out, byte);
        }
    }
    return out;
}

std::string ToMixXX(std::string_view raw) {
    return CStringToMixXX(raw);
}

std::string CMixXXtoString(std::string_view mixXX) {
    std::string out;
    out.reserve(mixXX.size());
    for (std::size_t i = 0; i < mixXX.size();) {
        const int byte = EscapeAt(mixXX, i);
        if (byte >= 0) {
            // The decoded byte is not scanned again: "<3C>41>" gives the four characters "<41>",
            // not "A".
            out += static_cast<char>(byte);
            i += 4;
        } else {
            out += mixXX[i++];
        }
    }
    return out;
}

std::string CMixXXtoPureXX(std::string_view mixXX) {
    std::string out;
    out.reserve(mixXX.size() * 4);
    for (std::size_t i = 0; i < mixXX.size();) {
        if (EscapeAt(mixXX, i) >= 0) {
            out.append(mixXX.substr(i, 4));
            i += 4;
        } else {
            AppendEscape(out, static_cast<unsigned char>(mixXX[i++]));
        }
    }
    return out;
}

std::string CPureXXtoMixXX(std::string_view pureXX) {
    std::string out;
    out.reserve(pureXX.size());
    for (std::size_t i = 0; i < pureXX.size();) {
        const int byte = EscapeAt(pureXX, i);
        if (byte >= 0 && IsPrintableMix(static_cast<unsigned char>(byte))) {
            out += static_cast<char>(byte);
            i += 4;
        } else if (byte >= 0) {
            out.append(pureXX.substr(i, 4));
            i += 4;
        } else {
            out += pureXX[i++];
        }
    }
    return out;
}

std::string CBytetoXX(std::string_view bytes, long lastIndex) {
    const long upperBound = static_cast<long>(bytes.size()) - 1;
    // Empty bytes make lastIndex -1 here, so the check below passes, the loop never runs and the
    // result is "" without a trap.
    if (lastIndex == 0) {
        lastIndex = upperBound;
    }
    if (lastIndex > upperBound) {
        TrapError(kModule, "CBytetoXXError", "Subscript out of range");
        return {};
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(lastIndex + 1) * 4);
    for (long i = 0; i <= lastIndex; ++i) {
        AppendEscape(out, static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]));
    }
    return out;
}

std::string CPureXXtoBytes(std::string_view pureXX) {
    // Sized as the escapes a well-formed text holds; a malformed tail may need one more.
    const long upperBound = std::lrint(static_cast<double>(pureXX.size()) / 4.0 - 1.0);
    // Lengths 0 and 1 round to -1 and end here; length 2 gives -0.5, which rounds to 0 and so
    // sizes one byte.
    if (upperBound < 0) {
        TrapError(kModule, "CPureXXtoBytesError", "Subscript out of range");
        return {};
    }
    std::string bytes(static_cast<std::size_t>(upperBound) + 1, '\0');
    std::size_t k = 0;
    for (std::size_t i = 0; i < pureXX.size(); ++k) {
        // A short malformed tail ends here: "<41><" has length 5 and is sized as one byte, so the
        // stray "<" finds no place. With length 7, "<41><42" is sized as two bytes and stops at
        // the break below instead, giving 0x41 and 0.
        if (k >= bytes.size()) {
            TrapError(kModule, "CPureXXtoBytesError", "Subscript out of range");
            return {};
        }
        const int byte = EscapeAt(pureXX, i);
        if (byte < 0) {
            break; // this byte and all later ones stay 0
        }
        bytes[k] = static_cast<char>(byte);
        i += 4;
    }
    return bytes;
}

} // namespace lokmar
