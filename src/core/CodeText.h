#pragma once

// A keyless, reversible encoding that keeps the handle's administrator and user codes from
// standing in plain digits in exported configuration files. It hides; it does not protect.

#include <string>
#include <string_view>

namespace lokmar {

// Mode 0: text unchanged; 1: one character per piece; 2: upper-case hex, two digits per piece
// (every caller uses 2). Any other mode gives "".
std::string EncryptCodeText(std::string_view text, int mode);

// The inverse of EncryptCodeText for the same mode. A text that cannot be decoded gives ""
// (nothing is logged); an incomplete last group of digits is ignored.
std::string DecryptCodeText(std::string_view text, int mode);

} // namespace lokmar
