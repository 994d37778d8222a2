/*
 * Checks a text against a numbered character class and optional length bounds. IsValidText tests
 * the length first, then each character through InClass, and for e-mail addresses the shape of the
 * whole text last. It keeps no state and gives no reason for a refusal.
 */
#include "core/InputValidation.h"

#include <algorithm>
#include <array>

namespace lokmar {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsLetter(char c) {
    return IsUpper(c) || IsLower(c);
}
// The bytes of a non-ASCII UTF-8 character fail here whether char is signed or not: they are
// either negative or above 126.
bool IsPrintable(char c) {
    return c >= 33 && c <= 126;
}

bool InClass(char c, int charClass) {
    constexpr std::string_view refusedInNames = "\"#&';\\";
    switch (charClass) {
    case PrintableWithBlank:
        return c == ' ' || IsPrintable(c);
    case Printable:
        return IsPrintable(c);
    case Digits:
        return IsDigit(c);
    case UpperLetters:
        return IsUpper(c);
    case LowerLetters:
        return IsLower(c);
    case Letters:
        return IsLetter(c);
    case LettersDigits:
        return IsLetter(c) || IsDigit(c);
    case LettersDigitsBlank:
        return IsLetter(c) || IsDigit(c) || c == ' ';
    case EmailAddress:
        return IsLetter(c) || IsDigit(c) ||
               std::string_view("@.-_").find(c) != std::string_view::npos;
    case PhoneNumber:
        return IsDigit(c) || std::string_view("*#- ").find(c) != std::string_view::npos;
    case UpperLettersDigits:
        return IsUpper(c) || IsDigit(c);
    case FreeName:
        return IsPrintable(c) && refusedInNames.find(c) == std::string_view::npos;
    default:
        return false;
    }
}

bool IsAddressSeparator(char c) {
    return std::string_view("@.-_").find(c) != std::string_view::npos;
}

bool PassesAddressRules(std::string_view text) {
    // Exactly one "@" also means the text is not empty, which front() and back() below rely on.
    // "a.b@c" passes; "a@b" has no dot and ".a@b" starts with a separator, so both fail.
    if (std::count(text.begin(), text.end(), '@') != 1 ||
        text.find('.') == std::string_view::npos) {
        return false;
    }
    return !IsAddressSeparator(text.back()) && !IsAddressSeparator(text.front());
}

} // namespace

bool IsValidText(std::string_view text, int charClass, int minLength, int maxLength) {
    if (charClass == AnyText) {
        return true;
    }
    // Counts bytes, not characters.
    const auto length = static_cast<long>(text.size());
    if ((minLength != 0 && length < minLength) || (maxLength != 0 && length > maxLength)) {
        return false;
    }
    // Empty text skips this loop, so with no minimum length it passes, except as an e-mail
    // address, where the "@" is missing.
    for (char c : text) {
        if (!InClass(c, charClass)) {
            return false;
        }
    }
    return charClass != EmailAddress || PassesAddressRules(text);
}

} // namespace lokmar
