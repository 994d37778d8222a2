#pragma once

// A symmetric stream cipher of the system's own design, whose key stream comes from a seeded
// pseudo-random generator, with a Base64 codec. The program carries it but never uses it to
// protect anything; secrets that matter are protected with libsodium instead.
//
// Texts are byte strings (one char per byte). Enciphering and deciphering are the same call.

#include <cstdint>
#include <string>

namespace lokmar {

class clsRndCrypt {
public:
    enum Format : std::int32_t { PlainText = 1, HexText = 2, Base64Text = 3 };

    // Every character XOR a key stream seeded from the key (positions counted from 1).
    std::string RndCrypt(const std::string& text, const std::string& key);

    // The same on the bytes, with key positions counted from 0: a different stream.
    std::string RndCryptB(const std::string& text, const std::string& key);

    // Several rounds with a choice of input and output formats. Deciphering is the same call
    // with the formats exchanged. Leaves its adjustments in the arguments: an empty key becomes
    // the one character of code 0, level 0 becomes 1, and a hex input cleaned with clean.
    // Returns "" for an empty text and "'" when the input format is unknown or gives no bytes.
    std::string RndCryptLevel2(std::string& text, std::string& key, std::uint8_t& level,
                               std::uint8_t rounds, std::int32_t inputFormat,
                               std::int32_t outputFormat, bool clean);

    // RFC 4648 Base64 with "=" padding and no line breaks.
    std::string Base64EncodingB(const std::string& bytes) const;

    // Reads groups of four characters after trimming blanks (and, with clean, after removing
    // every character outside the alphabet and "="); a tail shorter than a group is ignored.
    std::string Base64DecodingB(const std::string& text, bool clean) const;

private:
    // The key-stream generator: a fixed starting state that a seed number moves.
    class Generator {
    public:
        void Seed(double number); // resets first, so the stream depends on the number alone
        double Fraction();        // uniform in [0, 1)
        std::uint8_t Byte() { return static_cast<std::uint8_t>(Fraction() * 256.0); }

    private:
        std::uint64_t state_ = 0;
    };

    void RunRound(std::string& bytes, std::int32_t& accumulator);

    Generator generator_;
};

} // namespace lokmar
