/*
 * Hides data bytes in frames that can carry the configuration password. The text form decodes to
 * raw bytes, lets the raw form decide and mask, and encodes the result again. Masking keeps the
 * frame's length and its closing bytes.
 */
#include "link/protocol/PasswordMask.h"

#include "core/ByteText.h"
#include "link/protocol/FrameText.h"

#include <algorithm>

namespace lokmar {

namespace {

constexpr char kMaskCharacter = '*';
// Octal escapes end after three digits, so the "6" stays a character of its own.
constexpr std::string_view kWritePasswordStart = "\021\002610909";
constexpr std::string_view kFieldReplyStart = "\002\02171";
constexpr std::size_t kReplyDataPos = 8;
constexpr std::size_t kShortReplyDataPos = 7; // the byte 0x10 stood for the characters "10"

std::size_t trailerLength(std::string_view frame) {
    // The longer ending is tested first, since it also ends with CR LF.
    if (frame.ends_with("\x03\r\n"))
        return 3;
    if (frame.ends_with("\r\n"))
        return 2;
    return 0;
}

std::string maskFrom(std::string_view frame, std::size_t dataPos) {
    std::string masked(frame);
    // The end is capped by the trailer: a full 27-byte reply masks positions 8 to 23, and a frame
    // with no data masks nothing.
    const std::size_t dataEnd = std::min(
        dataPos + kFieldWidth, masked.size() - std::min(masked.size(), trailerLength(frame)));
    for (std::size_t i = dataPos; i < dataEnd; ++i)
        masked[i] = kMaskCharacter;
    return masked;
}

} // namespace

std::string MaskConfigPasswordBytes(std::string_view frame) {
    if (frame.starts_with(kWritePasswordStart))
        return maskFrom(frame, kWritePasswordStart.size());
    if (frame.starts_with(kFieldReplyStart)) {
        const bool shortForm = frame.size() > 6 && frame[6] == '\x10';
        return maskFrom(frame, shortForm ? kShortReplyDataPos : kReplyDataPos);
    }
    return std::string(frame);
}

std::string MaskConfigPassword(std::string_view frameText) {
    const std::string raw = CMixXXtoString(frameText);
    const std::string masked = MaskConfigPasswordBytes(raw);
    // An unchanged frame returns in its original spelling, not re-encoded.
    if (masked == raw)
        return std::string(frameText);
    const bool pure = !frameText.empty() && CMixXXtoPureXX(frameText) == frameText;
    return pure ? CBytetoXX(masked) : CStringToMixXX(masked);
}

} // namespace lokmar
