#pragma once

// The byte-text notation in which frames travel through the program, and the small hexadecimal
// helpers of the protocol engine.
//
// Byte strings are std::string, one char per byte. MixXX writes each byte 0x21-0x7E as itself
// and every other byte as "<XX>" (two upper-case hex digits); PureXX writes every byte as "<XX>".
// A reader takes "<", two upper-case hex digits and ">" as one byte; anything else, a lower-case
// digit or a "<" too near the end included, is an ordinary character.

#include <string>
#include <string_view>

namespace lokmar {

// 0-15 for exactly one character "0"-"9" or "A"-"F"; -1 for anything else.
int HexDigitValue(std::string_view digit);

// 16 x first digit + second digit. Callers check the pair with IsHexText first.
int HexPairToByte(std::string_view pair);

// True when the text is not empty and holds only "0"-"9" and "A"-"F".
bool IsHexText(std::string_view text);

// Hexadecimal digits to decimal text without leading zeros; "" gives "0". A character that is
// no hex digit counts -1 at its place (callers pass only hex digits).
std::string HexToDec(std::string_view hex);

// Decimal whole number 0-2147483647 to upper-case hex without leading zeros ("54" -> "36").
// Throws std::invalid_argument when the text is no such number: the caller's trap takes over.
std::string DecToHex(std::string_view decimal);

// Raw bytes to MixXX.
std::string CStringToMixXX(std::string_view raw);
// The same as CStringToMixXX, under the name the link timer uses.
std::string ToMixXX(std::string_view raw);

// MixXX to raw bytes: every escape becomes its byte, everything else is copied.
std::string CMixXXtoString(std::string_view mixXX);

// MixXX to PureXX: escapes are kept, every other character becomes its escape.
std::string CMixXXtoPureXX(std::string_view mixXX);

// PureXX to MixXX: escapes of bytes 0x21-0x7E become the character, the rest is copied.
std::string CPureXXtoMixXX(std::string_view pureXX);

// Bytes 0 .. lastIndex as PureXX; lastIndex 0 means all bytes. A lastIndex beyond the bytes is
// trapped ("CBytetoXXError") and gives "".
std::string CBytetoXX(std::string_view bytes, long lastIndex = 0);

// PureXX to bytes, sized round-half-even(length / 4 - 1) + 1; scanning stops at the first
// position that holds no escape, leaving that byte and the rest 0. A text that cannot be
// converted (empty, or a stop beyond the sized bytes) is trapped ("CPureXXtoBytesError") and
// gives "": a successful result always holds at least one byte.
std::string CPureXXtoBytes(std::string_view pureXX);

} // namespace lokmar
