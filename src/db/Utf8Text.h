#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// The program's text is Latin-1, one byte per character; the web application writes UTF-8, and
// some of its characters ("€") have no Latin-1 form. Reads that must never fail on such a
// character fetch the value as the hexadecimal digits of its UTF-8 bytes (Utf8HexOf) and convert
// here, at the program's boundary; a row is then addressed again by those digits
// (FromUtf8HexParam), so it is found whatever characters its key holds.

// SQL giving the hexadecimal digits of expression's UTF-8 bytes ("€" gives "e282ac").
std::string Utf8HexOf(std::string_view expression);
// SQL turning the hexadecimal UTF-8 digits of parameter (such as "$1") back into text.
std::string FromUtf8HexParam(std::string_view parameter);

// Latin-1 text as UTF-8 (always possible: the 256 bytes are U+0000-U+00FF).
std::string Latin1ToUtf8(std::string_view latin1);
// The hexadecimal digits of Latin-1 text's UTF-8 bytes, as Utf8HexOf gives them.
std::string Latin1ToUtf8Hex(std::string_view latin1);

// Hexadecimal UTF-8 digits as Latin-1 text; nothing when a character has no Latin-1 form or the
// digits are not well-formed UTF-8.
std::optional<std::string> Utf8HexToLatin1(std::string_view hex);
// The same with every character outside Latin-1 (and every malformed byte) written "?": for
// texts that are only shown or logged.
std::string Utf8HexToLatin1Marked(std::string_view hex);

// Text for a log line: control characters (a line break would forge a line) as "?".
std::string LogText(std::string latin1);
// Hexadecimal UTF-8 digits as LogText of their marked Latin-1 form.
std::string Utf8HexToLogText(std::string_view hex);

} // namespace lokmar
