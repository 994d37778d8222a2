/*
 * Takes reply lines apart by fixed positions and reads the code and number out of command frames.
 * One table gives each known code its kind and data length, and decoding relies on it. Replies
 * arrive as raw bytes, while command frames come as byte-text and are decoded before positions are
 * counted.
 */
#include "link/protocol/ReplyFrame.h"

#include "core/ByteText.h"
#include "platform/TextTrim.h"

#include <array>

namespace lokmar {

namespace {

constexpr std::string_view kReplyStart = "\x02\x11";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kTrailerLength = 3; // ETX CR LF
constexpr std::string_view kFieldReply = "71";
constexpr char kShortFieldMarker = 0x10; // a handle may send this byte for the characters "10"
constexpr std::size_t kCodePos = 2;      // 0-based positions within the line
constexpr std::size_t kRepeatPos = 4;
constexpr std::size_t kMarkerPos = 6;
constexpr std::size_t kDataPos = 8;

struct CodeRule {
    std::string_view code;
    ReplyKind kind;
    std::size_t dataLength;
};

// A code missing here decodes as Other and its data is never extracted, so a new reply code needs
// a row with its exact data length.
constexpr std::array kCodeRules{
    CodeRule{"11", ReplyKind::Acknowledgement, 0}, CodeRule{"13", ReplyKind::Acknowledgement, 0},
    CodeRule{"17", ReplyKind::Acknowledgement, 0}, CodeRule{"1A", ReplyKind::Acknowledgement, 0},
    CodeRule{"1D", ReplyKind::Acknowledgement, 0}, CodeRule{"41", ReplyKind::Acknowledgement, 0},
    CodeRule{"61", ReplyKind::Acknowledgement, 0}, CodeRule{"15", ReplyKind::Value, 2},
    CodeRule{"19", ReplyKind::Value, 2},           CodeRule{"1B", ReplyKind::Value, 4},
    CodeRule{"51", ReplyKind::Value, 8},           CodeRule{"81", ReplyKind::Value, 8},
    CodeRule{"71", ReplyKind::Value, 16},          CodeRule{"1C", ReplyKind::ClockStatus, 0},
};

const CodeRule* ruleFor(std::string_view code) {
    for (const CodeRule& rule : kCodeRules)
        if (rule.code == code)
            return &rule;
    return nullptr;
}

// Substring that clamps like the positions of a short line: missing characters are absent.
std::string_view slice(std::string_view text, std::size_t pos, std::size_t count) {
    // The test matters because substr throws when the position lies beyond the end.
    return pos < text.size() ? text.substr(pos, count) : std::string_view{};
}

} // namespace

std::size_t ReplyDataLength(std::string_view code) {
    const CodeRule* rule = ruleFor(code);
    return rule ? rule->dataLength : 0;
}

std::optional<ReplyFrame> DecodeReplyFrame(std::string_view line) {
    if (!line.starts_with(kReplyStart) || !line.ends_with(kLineEnd) || line.size() < 3)
        return std::nullopt;

    ReplyFrame reply;
    // On a very short line this may pick up the CR LF; that matches no rule, so the kind becomes
    // Other.
    reply.code = slice(line, kCodePos, 2);
    reply.status = slice(line, kRepeatPos, 2);
    reply.repeatsCode = reply.status == reply.code;
    const CodeRule* rule = ruleFor(reply.code);
    reply.kind = rule ? rule->kind : ReplyKind::Other;
    // From here on rule is not null, because only a table row can give the kind Value.
    if (reply.kind != ReplyKind::Value || !reply.repeatsCode)
        return reply;

    std::string full(line);
    // Expanding the marker turns a 26-byte line into 27 bytes, so the data starts at position 8 in
    // both forms.
    if (reply.code == kFieldReply && full.size() > kMarkerPos &&
        full[kMarkerPos] == kShortFieldMarker)
        full.replace(kMarkerPos, 1, "10");
    // On a short line the slice can take in closing bytes, so data is to be used only when
    // dataComplete is true. For "71" that needs 8 + 16 + 3 = 27 bytes, for "15" 13.
    reply.data = slice(full, kDataPos, rule->dataLength);
    reply.dataComplete = full.size() >= kDataPos + rule->dataLength + kTrailerLength;
    return reply;
}

std::string StoredFieldValue(std::string_view fieldData) {
    // Compared before trimming, so only a field of exactly sixteen "F" counts as never set.
    if (fieldData == std::string_view("FFFFFFFFFFFFFFFF"))
        return {};
    return std::string(TrimSpaces(fieldData));
}

std::string FrameCommandCode(std::string_view frame) {
    const std::string raw = CMixXXtoString(frame);
    return std::string(slice(raw, kCodePos, 2));
}

// "<11><02>710100<03><0D><0A>" gives 0, while a frame with body "1500" has ETX and CR at these
// positions and gives -1. A value can stand there too: "130101" gives 1, so the caller must know
// that the command carries a number.
int FrameIndexNumber(std::string_view frame) {
    const std::string raw = CMixXXtoString(frame);
    const std::string_view digits = slice(raw, 6, 2);
    if (digits.size() != 2 || !IsHexText(digits))
        return -1;
    return HexPairToByte(digits);
}

} // namespace lokmar
