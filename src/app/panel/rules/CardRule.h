#pragma once

// The one rule for a card's text on the panel. A card slot holds eight hexadecimal digits, in
// upper case as the handle reports them. A card that comes from the handle (held in its slot,
// presented at the reader) or from a configuration file the program wrote is judged by that
// form; a card a person types keeps the eight-decimal-digit check. Every place that judges a
// card (indicator tick, box check, Apply, auto-assign, Import) asks here.

#include <string>
#include <string_view>

namespace lokmar {

enum class CardOrigin {
    Typed,      // typed or edited by a person
    FromHandle, // held by the handle, presented at its reader, or read from a configuration file
};

// Exactly eight decimal digits: the form of a typed card number.
bool IsCardNumberText(std::string_view text);
// Exactly eight hexadecimal digits, in either case: the form of a card from the handle or a file.
bool IsHexCardText(std::string_view text);
// The form the origin asks for.
bool HasCardForm(std::string_view text, CardOrigin origin);

// The card in the program's one case, upper.
std::string CardInUpperCase(std::string_view text);
// Two texts name the same card (hexadecimal letters in either case).
bool SameCard(std::string_view a, std::string_view b);

// A card as the program takes it from the handle's reader or from a file: eight hexadecimal
// digits become the card in upper case; anything else, and the empty-slot mark "FFFFFFFF",
// becomes the empty text.
std::string ReceivedCard(std::string_view text);

// Where a box's text comes from: from the handle when it is the card the handle holds in the
// box's slot or the card the program itself put into the box (auto-assign, Import) and not
// changed since; typed otherwise.
CardOrigin OriginOfCardText(std::string_view text, std::string_view held, std::string_view placed);

} // namespace lokmar
