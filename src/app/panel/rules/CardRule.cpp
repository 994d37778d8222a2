/*
 * Judges whether a text is a card and brings accepted cards to one spelling. The origin picks the
 * test: hexadecimal digits for cards from the handle or a file, decimal digits for typed ones. The
 * hexadecimal test, the comparison and the upper-casing fold letters through one helper, so they
 * agree about case.
 */
#include "app/panel/rules/CardRule.h"

#include "core/InputValidation.h"

#include <algorithm>

namespace lokmar {

namespace {

constexpr int kCardDigits = 8;
constexpr std::string_view kEmptySlot = "FFFFFFFF";

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsHexDigit(char c) {
    const char u = Upper(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

} // namespace

bool IsCardNumberText(std::string_view text) {
    return IsValidText(text, Digits, kCardDigits, kCardDigits);
}

bool IsHexCardText(std::string_view text) {
    return text.size() == static_cast<std::size_t>(kCardDigits) &&
           std::all_of(text.begin(), text.end(), IsHexDigit);
}

bool HasCardForm(std::string_view text, CardOrigin origin) {
    return origin == CardOrigin::FromHandle ? IsHexCardText(text) : IsCardNumberText(text);
}

std::string CardInUpperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

bool SameCard(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string ReceivedCard(std::string_view text) {
    if (!IsHexCardText(text) || SameCard(text, kEmptySlot))
        return {};
    return CardInUpperCase(text);
}

CardOrigin OriginOfCardText(std::string_view text, std::string_view held, std::string_view placed) {
    // The match is exact: "12ab34cd" over a held "12AB34CD" counts as typed. The empty test keeps
    // an empty box from matching an empty held or placed text.
    if (!text.empty() && (text == held || text == placed))
        return CardOrigin::FromHandle;
    return CardOrigin::Typed;
}

} // namespace lokmar
