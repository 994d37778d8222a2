/*
 * Scrambles byte strings by XOR with a stream of pseudo-random bytes derived from a key, and
 * converts them to and from hex and Base64. The stream never depends on the content, so the call
 * that encrypts also decrypts when its key and settings are the same. The cipher methods share
 * generator_ and first reseed it, so earlier calls leave no trace; within a call, the number and
 * order of draws decide the result and must not change if stored texts are to stay readable. One
 * object must not serve two threads at once.
 */
#include "core/clsRndCrypt.h"

#include "platform/TextTrim.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace lokmar {
namespace {

// Constants of the cipher. kExponent keeps 255^(1 + kExponent) below 2^30, so that with the
// 30-bit mask every sum stays within a signed 32-bit number.
constexpr double kExponent = 2.5;
constexpr double kAccumulatorScale = 65536.0; // scale of q
constexpr double kOutputScale = 255.4;        // just above the byte range, rounds to 0-255
constexpr std::uint64_t kStartState = 0x6C6F6B6D61723031ULL;
constexpr std::int32_t kLow30Bits = 0x3FFFFFFF;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Marks characters outside the alphabet, "=" among them, with 255, which cannot clash with the
// real values 0 to 63.
std::array<std::uint8_t, 256> ReverseAlphabet() {
    std::array<std::uint8_t, 256> reverse{};
    reverse.fill(255);
    for (std::uint8_t i = 0; i < 64; ++i) {
        reverse[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return reverse;
}

// Knows capital letters only; any other character counts as 0.
std::uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return 0;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// With `clean` the caller's text itself is reduced to its hex digits. A last digit without a
// partner is ignored: "41424" gives the two bytes of "AB".
std::string HexToBytes(std::string& text, bool clean) {
    if (clean) {
        std::string kept;
        for (char c : text) {
            if (IsHexDigit(c)) {
                kept += c;
            }
        }
        text = kept;
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    }
    return bytes;
}

std::string BytesToHex(const std::string& bytes) {
    std::string hex;
    for (char c : bytes) {
        // Without this cast a byte from 128 up could be negative and index outside kHexDigits.
        const auto b = static_cast<unsigned char>(c);
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0x0F];
    }
    return hex;
}

// The largest case here is 255 to the power 3.5, about 265 million, which fits well in 32 bits.
std::int32_t RoundedPower(double base, double exponent) {
    return static_cast<std::int32_t>(std::lround(std::pow(base, exponent)));
}

} // namespace

// Replaces the whole state, so equal numbers start equal sequences. The number enters by its bit
// pattern as a double, not by its integer value.
void clsRndCrypt::Generator::Seed(double number) {
    state_ = kStartState;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    state_ ^= bits * 0x9E3779B97F4A7C15ULL;
}

double clsRndCrypt::Generator::Fraction() {
    // SplitMix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to at least 0 and
    // below 1; 1 itself is never returned.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The key length seeds a first stream, which is mixed with the key bytes into a sum; that sum
// seeds the stream laid over the text. A second call with the same key restores the text.
std::string clsRndCrypt::RndCrypt(const std::string& text, const std::string& key) {
    generator_.Seed(static_cast<double>(key.size()));
    long keySum = 0;
    for (std::size_t i = 1; i <= key.size(); ++i) {
        keySum += static_cast<unsigned char>(key[i - 1]) ^ generator_.Byte() ^ (i & 0xFF);
    }
    generator_.Seed(static_cast<double>(keySum));
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ generator_.Byte());
    }
    return result;
}

// Works like RndCrypt but counts key positions from 0 instead of 1. This changes the key sum, so a
// text made by one method has to be read by the same one.
std::string clsRndCrypt::RndCryptB(const std::string& text, const std::string& key) {
    generator_.Seed(static_cast<double>(key.size()));
    long keySum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        keySum += generator_.Byte() ^ static_cast<unsigned char>(key[i]) ^ (i & 0xFF);
    }
    generator_.Seed(static_cast<double>(keySum));
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(generator_.Byte() ^ static_cast<unsigned char>(c));
    }
    return result;
}

// Changes its arguments: an empty key becomes one zero byte, level 0 becomes 1, and `clean`
// rewrites a hex text. An unknown input format or input that decodes to nothing returns "'", while
// an empty text or an unknown output format returns "".
std::string clsRndCrypt::RndCryptLevel2(std::string& text, std::string& key, std::uint8_t& level,
                                        std::uint8_t rounds, std::int32_t inputFormat,
                                        std::int32_t outputFormat, bool clean) {
    constexpr const char* kFailed = "'";
    if (text.empty()) {
        return {};
    }
    // The loop below takes positions modulo the key size, which must not be zero.
    if (key.empty()) {
        key = std::string(1, '\0');
    }
    if (level == 0) {
        level = 1;
    }
    std::string data;
    switch (inputFormat) {
    case PlainText:
        data = text;
        break;
    case HexText:
        data = HexToBytes(text, clean);
        break;
    case Base64Text:
        data = Base64DecodingB(text, clean);
        break;
    default:
        return kFailed;
    }
    if (data.empty()) {
        return kFailed;
    }

    // Counts the decoded bytes, so both directions agree whatever the text formats: level 2, a key
    // of 8 and 20 data bytes give 36 steps. As level is at least 1, there are more steps than key
    // bytes and each key byte is used.
    const long seedCount =
        static_cast<long>(level) * static_cast<long>(key.size()) + static_cast<long>(data.size());
    generator_.Seed(static_cast<double>(seedCount));
    std::int32_t accumulator = 0;
    for (long i = 1; i <= seedCount; ++i) {
        const double r = generator_.Fraction();
        const auto keyByte =
            static_cast<unsigned char>(key[static_cast<std::size_t>(i) % key.size()]);
        const std::int32_t p = RoundedPower(keyByte, 1.0 + r * kExponent);
        const auto q = static_cast<std::int32_t>(generator_.Fraction() * kAccumulatorScale);
        // The masked accumulator and p are each below 2^30, so the sum fits; q is below 65536 and
        // sets only low bits.
        accumulator = q | ((accumulator & kLow30Bits) + p);
    }
    generator_.Seed(static_cast<double>(accumulator));
    // 0 and 1 both mean one round. The generator and accumulator run on from round to round, so a
    // second round uses new stream bytes instead of undoing the first.
    const int roundCount = rounds <= 1 ? 1 : rounds;
    for (int round = 0; round < roundCount; ++round) {
        RunRound(data, accumulator);
    }

    switch (outputFormat) {
    case PlainText:
        return data;
    case HexText:
        return BytesToHex(data);
    case Base64Text:
        return Base64EncodingB(data);
    default:
        return {};
    }
}

// Changes the bytes in place and draws three fractions for each: one for the stream byte, two for
// the next accumulator.
void clsRndCrypt::RunRound(std::string& bytes, std::int32_t& accumulator) {
    for (char& c : bytes) {
        const auto mask = static_cast<std::uint8_t>(accumulator & 0xFF);
        const auto streamByte =
            static_cast<std::uint8_t>(std::lround(generator_.Fraction() * kOutputScale));
        c = static_cast<char>(streamByte ^ static_cast<unsigned char>(c) ^ mask);
        // Two separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified.
        const double a = generator_.Fraction();
        const double b = generator_.Fraction();
        // Halving first leaves less than 2^30, so adding the power cannot overflow.
        accumulator = accumulator / 2 + RoundedPower(a * 255.0, 1.0 + b * kExponent);
    }
}

std::string clsRndCrypt::Base64EncodingB(const std::string& bytes) const {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // A group of n bytes gives n + 1 characters and is filled up with "=": "A" becomes
            // "QQ==".
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return text;
}

std::string clsRndCrypt::Base64DecodingB(const std::string& input, bool clean) const {
    static const std::array<std::uint8_t, 256> reverse = ReverseAlphabet();
    std::string text(TrimSpaces(input));
    if (text.empty()) {
        return {};
    }
    if (clean) {
        std::string kept;
        for (char c : text) {
            // "=" is kept although it is outside the alphabet, because the padding count below
            // needs it.
            if (c == '=' || reverse[static_cast<unsigned char>(c)] != 255) {
                kept += c;
            }
        }
        text = kept;
    }
    // Characters after the last full group of four are ignored.
    const std::size_t groups = text.size() / 4;
    // The length follows the "=" signs that end the groups read, not the characters that
    // happen to be valid.
    const std::string_view grouped = std::string_view(text).substr(0, groups * 4);
    const int padding = grouped.ends_with("==") ? 2 : (grouped.ends_with('=') ? 1 : 0);
    std::string bytes;
    for (std::size_t g = 0; g < groups; ++g) {
        const bool last = g + 1 == groups;
        std::uint32_t value = 0;
        int sextets = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint8_t v = reverse[static_cast<unsigned char>(text[g * 4 + k])];
            if (last && v == 255) {
                continue; // padding or an invalid character contributes nothing
            }
            value = (value << 6) | (v & 0x3Fu);
            ++sextets;
        }
        // Moves the sextets found to the top of the 24 bits: "QQ==" gives two, 0x410, shifted by
        // 12 to 0x410000, and with a padding of 2 only the byte 0x41, "A", is written.
        value <<= 6 * (4 - sextets);
        const int produced = last ? 3 - padding : 3;
        for (int k = 0; k < produced; ++k) {
            bytes += static_cast<char>((value >> (16 - 8 * k)) & 0xFF);
        }
    }
    return bytes;
}

} // namespace lokmar
