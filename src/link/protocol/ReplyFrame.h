#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// What a reply code tells the program.
enum class ReplyKind {
    Acknowledgement, // "11", "13", "17", "1A", "1D", "41", "61": only counted
    Value,           // "15", "19", "1B", "51", "71", "81": carry data from position 9
    ClockStatus,     // "1C": positions 5-6 hold a status, "90" = accepted
    Other,           // any other code: ignored
};

// A reply line taken apart: STX DC1, the code, the code again (or a status), two characters the
// program does not interpret, the data, ETX CR LF. A reply names no field or slot; that number
// comes from the command it answers (FrameIndexNumber).
struct ReplyFrame {
    std::string code; // characters 3-4
    ReplyKind kind = ReplyKind::Other;
    bool repeatsCode = false;  // characters 5-6 equal the code
    std::string status;        // characters 5-6, as they stand
    std::string data;          // Value replies that repeat their code; empty otherwise
    bool dataComplete = false; // the line holds the whole data and a closing ETX CR LF after it

    bool ClockAccepted() const { return kind == ReplyKind::ClockStatus && status == "90"; }
};

// Decodes one received line (raw bytes, CR LF included). Nothing when the line is no reply:
// it must begin STX DC1 and end CR LF. A field reply whose position 7 holds the single byte
// 0x10 in place of the characters "10" yields the same data as the full form.
std::optional<ReplyFrame> DecodeReplyFrame(std::string_view line);

// Data characters of a Value reply: 2 for "15" and "19", 4 for "1B", 8 for "51" and "81",
// 16 for "71"; 0 for any other code.
std::size_t ReplyDataLength(std::string_view code);

// A field's sixteen data characters as the handle image keeps them: sixteen "F" (never set)
// become the empty text, anything else is trimmed of blanks on both sides.
std::string StoredFieldValue(std::string_view fieldData);

// The command code of a frame in byte-text (its raw bytes 3-4: "71" for a field read).
std::string FrameCommandCode(std::string_view frame);

// The field or slot number a frame in byte-text addresses: its raw bytes 7-8 read as two
// hexadecimal digits; -1 when they are no such digits (a frame without a number).
int FrameIndexNumber(std::string_view frame);

} // namespace lokmar
