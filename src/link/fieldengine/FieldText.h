#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// Texts the field engine puts into command bodies and reads back out of the handle image.

// The door-sensor part of field 0A: detection on ("00") is summarised as "01", anything else "00".
std::string DetectionSummary(std::string_view detection);

// The last `count` characters of a text (all of it when shorter).
std::string Right(std::string_view text, std::size_t count);

// Upper-case hexadecimal without sign or blanks; nullopt for anything else (also lower case).
std::optional<long long> ParseUpperHex(std::string_view text);

// The model number that field 01 names: the code of its third character minus 48, when that
// gives 0 to 11; otherwise 0.
int ModelOfField01(std::string_view field01);

} // namespace lokmar
