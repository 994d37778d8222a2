/*
 * Builds the record of a command frame from its byte-text.
 */
#include "link/engine/AnsweredFrame.h"

#include "core/ByteText.h"
#include "link/protocol/ReplyFrame.h"

namespace lokmar {

AnsweredFrame AnsweredFrame::Of(std::string_view frameText) {
    AnsweredFrame frame;
    frame.text = frameText;
    frame.code = FrameCommandCode(frameText);
    frame.number = FrameIndexNumber(frameText);
    if (frame.number >= 0) {
        const std::string raw = CMixXXtoString(frameText);
        // Offsets count raw bytes, hence the conversion first: <11><02>710100<03><0D><0A> gives
        // "00".
        frame.address = raw.substr(6, 2);
    }
    return frame;
}

} // namespace lokmar
