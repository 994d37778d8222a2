#pragma once

// Hexadecimal digits both ways, shared by the text helpers that write bytes as hex.

namespace lokmar {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Which letters a reader takes as digits: the handle's texts use upper case only, the
// database's hex texts either case.
enum class HexLetters { UpperCase, EitherCase };

// The value of one hexadecimal digit, or -1 for any other character.
constexpr int HexValueOf(char digit, HexLetters letters) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (letters == HexLetters::EitherCase && digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

} // namespace lokmar
