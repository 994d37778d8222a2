#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// A command frame in byte-text: DC1 STX, the body, ETX CR LF. There is no address and no checksum.
inline constexpr std::string_view kCommandFrameStart = "<11><02>";
inline constexpr std::string_view kCommandFrameEnd = "<03><0D><0A>";

// The width of every configuration field on the wire.
inline constexpr std::size_t kFieldWidth = 16;
// The width of a card number in a card slot ("FFFFFFFF" for an empty slot).
inline constexpr std::size_t kCardWidth = 8;

// A text built for the wire (a command body, a whole frame) in byte-text, or the reason it could
// not be built. A refused text must never reach the queue.
struct CheckedFrameText {
    std::string text;  // empty when refused
    std::string error; // empty on success

    bool ok() const { return error.empty(); }

    static CheckedFrameText Built(std::string text) { return {std::move(text), {}}; }
    static CheckedFrameText Refused(std::string error) { return {{}, std::move(error)}; }
};

// A command body (head + parameters); bodies that carry values can be refused.
using CommandBody = CheckedFrameText;
// A whole command frame, framing bytes included.
using CommandFrameText = CheckedFrameText;

// "<11><02>" + body + "<03><0D><0A>". A body is printable text: a body that holds, read as
// byte-text, any byte outside 0x20-0x7E (STX, ETX, DC1, CR and LF among them) is refused, so no
// caller can put framing bytes on the wire inside a body. The engineer's typed raw frame is the
// one text that carries its own framing; it goes to the queue as typed, never through here.
CommandFrameText WrapCommandFrame(std::string_view body);

// A field or slot number as two upper-case hexadecimal digits ("0A" for 10, "36" for 54).
// Numbers that two digits cannot carry give nothing, so no frame silently addresses another slot.
std::optional<std::string> hex2(int number);

// A field value cut or padded with blanks to exactly sixteen bytes.
std::string pad16(std::string_view value);

// A value as it may travel inside a frame: only bytes 0x20-0x7E are accepted and every "<" is
// written "<3C>", so a value typed as "<0D>" reaches the handle as those four characters and can
// never turn into a control byte. Returns the refusal reason for any other byte.
CommandBody SafeFrameValue(std::string_view value);

// Raw bytes to MixXX in which "<" is written "<3C>" as well, so that the text reads back as
// exactly these bytes even where the raw bytes hold something like "<0D>".
std::string SafeMixXX(std::string_view raw);

} // namespace lokmar
