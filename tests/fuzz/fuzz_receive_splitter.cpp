// The framing layer and the reply parser's decoder on arbitrary received bytes, cut into reads
// of arbitrary sizes.
#include "FuzzCheck.h"

#include "link/engine/ReceiveSplitter.h"
#include "link/protocol/ProbeAnswer.h"
#include "link/protocol/ReplyFrame.h"

#include <string>
#include <vector>

using namespace lokmar;

namespace {

void checkLine(const std::string& line) {
    FUZZ_CHECK(line.size() >= 4);
    FUZZ_CHECK(line.starts_with("\x02\x11"));
    FUZZ_CHECK(line.ends_with("\r\n"));
    // One line: no line end inside, and no reply start after its own.
    FUZZ_CHECK(line.find("\r\n") == line.size() - 2);
    FUZZ_CHECK(line.find("\x02\x11", 1) == std::string::npos);
    const std::optional<ReplyFrame> reply = DecodeReplyFrame(line);
    FUZZ_CHECK(reply.has_value());
    if (reply->kind == ReplyKind::Value && reply->repeatsCode && reply->dataComplete) {
        FUZZ_CHECK(reply->data.size() == ReplyDataLength(reply->code));
    }
    if (!reply->repeatsCode) {
        FUZZ_CHECK(reply->data.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const unsigned char cut = input.byte();
    const std::string_view bytes = input.remaining();

    // Whole, and in reads of 1 + (cut % 16) bytes: the same lines either way.
    ReceiveSplitter whole;
    const std::vector<std::string> wholeLines = whole.take(bytes);
    ReceiveSplitter pieces;
    std::vector<std::string> pieceLines;
    std::size_t dropped = 0;
    const std::size_t step = 1 + cut % 16;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        for (std::string& line : pieces.take(bytes.substr(at, step))) {
            pieceLines.push_back(std::move(line));
        }
        dropped += pieces.dropped().size();
        if (pieces.holding()) {
            FUZZ_CHECK(pieces.RxRest()->front() == '\x02');
            FUZZ_CHECK(pieces.RxRest()->find("\r\n") == std::string::npos);
        }
    }
    FUZZ_CHECK(pieceLines == wholeLines);
    std::size_t lineBytes = 0;
    for (const std::string& line : wholeLines) {
        checkLine(line);
        lineBytes += line.size();
    }
    // Every byte is in a line, dropped, or held: none is made up or counted twice.
    const std::size_t held = pieces.holding() ? pieces.RxRest()->size() : 0;
    FUZZ_CHECK(lineBytes + dropped + held == bytes.size());

    // The probe reads with the same framing: an answer is one of the lines.
    if (IsProbeAnswer(bytes)) {
        bool seen = false;
        for (const std::string& line : wholeLines) {
            seen = seen || line.starts_with("\x02\x11"
                                            "7171");
        }
        FUZZ_CHECK(seen);
    }
    return 0;
}
