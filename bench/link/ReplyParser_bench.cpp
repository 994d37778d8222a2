// Reply lines per second through DoAnalysis on one core, with recording windows that keep
// what they are told (the cost of the real widgets is the forms' own).

#include "LinkFakes.h"

#include "link/engine/LoadProgress.h"
#include "link/engine/ReplyParser.h"
#include "link/protocol/FrameText.h"

#include <benchmark/benchmark.h>

namespace lokmar {
namespace {

// A reply together with the command frame it answers, since DoAnalysis takes both.
struct Line {
    std::string bytes;
    AnsweredFrame answered;
};

// Builds the replies of one complete read: 12 fields, 4 single settings and 55 card slots, 71
// lines in all. Each body is wrapped by WrapCommandFrame, so the parser gets the answered frame in
// its wrapped form.
std::vector<Line> fullReadLines() {
    std::vector<Line> lines;
    auto add = [&](const std::string& reply, const std::string& body) {
        lines.push_back({reply, AnsweredFrame::Of(WrapCommandFrame(body).text)});
    };
    const char hex[] = "0123456789ABCDEF";
    for (int field = 0; field < 12; ++field) {
        add(test::Reply("71", "VALUE-OF-FIELD-" + std::string(1, hex[field])),
            std::string("71010") + hex[field]);
    }
    add(test::Reply("15", "01"), "1500");
    add(test::Reply("19", "00"), "1900");
    add(test::Reply("1B", "0100"), "1B00");
    add(test::Reply("81", "FFFFFFFF"), "8100");
    for (int slot = 0; slot <= 54; ++slot) {
        // The slot goes into the command as two hex digits: slot 54 gives 3 and 6, so the body is
        // 510136.
        add(test::Reply("51", "0A0B0C0D"), std::string("5101") + hex[slot / 16] + hex[slot % 16]);
    }
    return lines;
}

void BM_DoAnalysis(benchmark::State& state) {
    LinkWords words;
    LinkSettings settings;
    // The benchmark argument, 0 or 1, selects the mode, so both are measured separately.
    settings.optLiteModeNoDB = state.range(0);
    settings.msgConnected = "[LM71LMRF(0)] connected on COM[SerialPort]";
    test::RecordingMainWindow window;
    test::RecordingBufferView view;
    test::RecordingLog log;
    LoadProgress progress(words, settings, window, nullptr);
    ReplyParser parser(words, settings, {window, &view, nullptr, log}, progress, [] { return 3; });
    // Set once before the timed loop, so that the first line already meets a running full read;
    // the loop itself does not set it again between passes.
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    const std::vector<Line> lines = fullReadLines();
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const Line& line : lines) {
            parser.DoAnalysis(line.bytes, line.answered);
        }
        parsed += lines.size();
    }
    // Counts reply lines, not passes, so the reported rate is lines per second; each pass adds 71.
    state.SetItemsProcessed(static_cast<int64_t>(parsed));
}
BENCHMARK(BM_DoAnalysis)->Arg(0)->Arg(1)->ArgName("utility");

} // namespace
} // namespace lokmar
