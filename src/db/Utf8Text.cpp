/*
 * Converts between the program's Latin-1 text, UTF-8 and hexadecimal digits, and builds the SQL
 * expressions that do the matching work on the server. Reading goes from digits to bytes to
 * Latin-1, and writing goes the other way. Both reading functions share one decoder, whose unfit
 * argument decides whether a character without a Latin-1 form ends the conversion or is replaced.
 */
#include "db/Utf8Text.h"

#include "core/HexDigits.h"

#include <cstdint>

namespace lokmar {

namespace {

int DigitValue(char digit) {
    return HexValueOf(digit, HexLetters::EitherCase);
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
    // An odd count is refused first, so hex[at + 1] below always exists. "e9" gives 14 * 16 + 9 =
    // 233, and empty input gives empty bytes.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = DigitValue(hex[at]);
        const int low = DigitValue(hex[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Decodes UTF-8 into Latin-1; a character outside Latin-1 or a malformed sequence becomes
// `unfit`, or ends the conversion when unfit is 0.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8, char unfit) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // C0 and C1 could only begin overlong forms, and leads above F4 lie beyond U+10FFFF.
        // Continuation bytes standing alone fail here too.
        bool wellFormed = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
        for (std::size_t next = 1; wellFormed && next < length; ++next) {
            wellFormed = at + next < utf8.size() &&
                         (static_cast<std::uint8_t>(utf8[at + next]) & 0xC0) == 0x80;
        }
        if (!wellFormed) {
            length = 1;
        }
        if (wellFormed && length == 1) {
            text += static_cast<char>(lead);
        } else if (wellFormed && length == 2 && lead <= 0xC3) {
            // U+0080-U+00FF: two bytes whose lead is C2 or C3.
            text += static_cast<char>(((lead & 0x03) << 6) |
                                      (static_cast<std::uint8_t>(utf8[at + 1]) & 0x3F));
        } else if (unfit == 0) {
            return std::nullopt;
        } else {
            text += unfit;
        }
        at += length;
    }
    return text;
}

} // namespace

// The expression goes into the SQL as it stands, so pass a column or placeholder, never a value.
std::string Utf8HexOf(std::string_view expression) {
    return "encode(convert_to(" + std::string(expression) + ", 'UTF8'), 'hex')";
}

std::string FromUtf8HexParam(std::string_view parameter) {
    return "convert_from(decode(" + std::string(parameter) + ", 'hex'), 'UTF8')";
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // E9 becomes C3 A9: E9 >> 6 is 3, giving C3, and the low six bits, 29, give A9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string Latin1ToUtf8Hex(std::string_view latin1) {
    std::string hex;
    for (const char c : Latin1ToUtf8(latin1)) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Lower case, as PostgreSQL's encode writes it, so that the digits compare equal as text.
        hex += kLowerHexDigits[byte >> 4];
        hex += kLowerHexDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> Utf8HexToLatin1(std::string_view hex) {
    const std::optional<std::string> bytes = BytesOfHex(hex);
    return bytes ? Utf8ToLatin1(*bytes, 0) : std::nullopt;
}

std::string Utf8HexToLatin1Marked(std::string_view hex) {
    const std::optional<std::string> bytes = BytesOfHex(hex);
    // With '?' as unfit the decoder always returns a text, so the dereference holds. Digits that
    // cannot be read give one "?" for the whole value.
    return bytes ? *Utf8ToLatin1(*bytes, '?') : std::string("?");
}

std::string LogText(std::string latin1) {
    for (char& c : latin1) {
        // Without the cast, a signed char would make E9 negative, and accented letters would be
        // replaced as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return latin1;
}

std::string Utf8HexToLogText(std::string_view hex) {
    return LogText(Utf8HexToLatin1Marked(hex));
}

} // namespace lokmar
