#pragma once

// Whether typed input is acceptable: every character in one numbered character class, and the
// length within optional bounds.

#include <string_view>

namespace lokmar {

// Character classes of IsValidText.
enum CharClass : int {
    AnyText = 0,            // no check at all, not even the length
    PrintableWithBlank = 1, // codes 32-126
    Printable = 2,          // codes 33-126
    Digits = 3,
    UpperLetters = 4,
    LowerLetters = 5,
    Letters = 6,
    LettersDigits = 7,
    LettersDigitsBlank = 8,
    EmailAddress = 9, // letters, digits, "@._-", one "@", a ".", no separator at either end
    PhoneNumber = 10, // digits, "*", "#", "-" and blank
    UpperLettersDigits = 11,
    FreeName = 12, // codes 33-126 except " # & ' ; and backslash
};

// True when text passes: every character in the class and the length within minLength and
// maxLength (0 switches a bound off). A class outside 0-12 admits no character.
bool IsValidText(std::string_view text, int charClass, int minLength = 0, int maxLength = 0);

} // namespace lokmar
