/*
 * Builds and checks the text that goes to the handle, in which control bytes are spelled as
 * escapes such as "<0D>". Values are first made safe, then joined into a body, and the body is
 * wrapped last. The checks report a refusal as text instead of throwing, and positions in those
 * texts count from 1.
 */
#include "link/protocol/FrameText.h"

#include "core/ByteText.h"

#include <cstdio>

namespace lokmar {

namespace {

constexpr unsigned char kFirstDataByte = 0x20;
constexpr unsigned char kLastDataByte = 0x7E;
constexpr std::string_view kEscapedLessThan = "<3C>";

std::string describeByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

} // namespace

// The check runs on the decoded bytes, while the frame takes the body as written. So "7101<0D>" is
// refused for its fifth byte, but "<3C>" decodes to a printable "<" and passes.
CommandFrameText WrapCommandFrame(std::string_view body) {
    const std::string bytes = CMixXXtoString(body);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < kFirstDataByte || byte > kLastDataByte)
            return CommandFrameText::Refused(
                "the command body " + SafeMixXX(bytes) + " holds the byte " + describeByte(byte) +
                " at position " + std::to_string(i + 1) +
                "; a body is printable text (bytes 0x20-0x7E), no frame was built");
    }
    std::string frame;
    frame.reserve(kCommandFrameStart.size() + body.size() + kCommandFrameEnd.size());
    frame.append(kCommandFrameStart).append(body).append(kCommandFrameEnd);
    return CommandFrameText::Built(std::move(frame));
}

std::optional<std::string> hex2(int number) {
    if (number < 0 || number > 0xFF)
        return std::nullopt;
    // Two digits and the terminating zero; the range check above keeps the output from being cut.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(number));
    return std::string(digits, 2);
}

std::string pad16(std::string_view value) {
    std::string field(value.substr(0, kFieldWidth));
    field.resize(kFieldWidth, ' ');
    return field;
}

CommandBody SafeFrameValue(std::string_view value) {
    std::string safe;
    safe.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte < kFirstDataByte || byte > kLastDataByte)
            return CommandBody::Refused("the value holds the byte " + describeByte(byte) +
                                        " at position " + std::to_string(i + 1) +
                                        "; only bytes 0x20-0x7E can be sent to a handle");
        // Escaping comes after the range check and adds three characters of text, yet the value
        // still counts one byte once decoded.
        if (byte == '<')
            safe.append(kEscapedLessThan);
        else
            safe.push_back(static_cast<char>(byte));
    }
    return CommandBody::Built(std::move(safe));
}

std::string SafeMixXX(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t start = 0;;) {
        const std::size_t lessThan = raw.find('<', start);
        // Without a further "<" the count is huge and substr clamps it to the rest. Raw "a<0D>"
        // becomes "a", "<3C>", "0D>".
        text += CStringToMixXX(raw.substr(start, lessThan - start));
        if (lessThan == std::string_view::npos)
            return text;
        text += kEscapedLessThan;
        start = lessThan + 1;
    }
}

} // namespace lokmar
