// The link timer driven tick by tick by fuzzed events: queued frames, fuzzed bodies through the
// checked frame builder, received bytes (whole replies, pieces of them, noise), heartbeat on and
// off, the port closing. Whatever is queued, only whole frames of printable bodies reach the wire,
// and no field reply's data reaches the I/O log.
#include "FuzzCheck.h"

#include "../link/engine/LinkFakes.h"

#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "link/engine/LinkTimer.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/PasswordMask.h"
#include "link/protocol/ReplyFrame.h"

#include <array>
#include <string>

using namespace lokmar;

namespace {

constexpr std::array kBodies{"710100",  "710101", "710104", "710109",
                             "71010A",  "510105", "510136", "1500",
                             "8100",    "1900",   "1B00",   "6109091234567890123456",
                             "11000000"};
constexpr std::array kReplyCodes{"71", "51", "15", "81", "19", "1B", "61", "11", "1C", "99"};

std::string reply(std::string_view code, std::string_view data, bool shortForm) {
    std::string line = "\x02\x11" + std::string(code) + std::string(code);
    line += shortForm ? std::string("\x10") : std::string("10");
    return line + std::string(data) + "\x03\r\n";
}

void checkWrite(const std::string& frame) {
    FUZZ_CHECK(frame.starts_with("\x11\x02"));
    FUZZ_CHECK(frame.ends_with("\x03\r\n"));
    for (std::size_t i = 2; i + 3 < frame.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(frame[i]);
        FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    }
}

struct Image {
    std::array<std::string, HandleBuffer::kFieldCount> fields;
    std::array<std::string, HandleBuffer::kSlotCount> slots;
    static Image of(const HandleBuffer& handle) {
        Image image;
        for (int i = 0; i < HandleBuffer::kFieldCount; ++i)
            image.fields[i] = handle.HandleField[i];
        for (int i = 0; i < HandleBuffer::kSlotCount; ++i)
            image.slots[i] = handle.CardSlot[i];
        return image;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    appSettings() = {};
    LinkWords words;
    LinkSettings settings;
    settings.optLiteModeNoDB = 1;
    settings.optEnableLog_RS485IO = 1;
    test::ScriptedPort port;
    test::FixedClock clock;
    CommandQueue queue;
    test::RecordingMainWindow window;
    window.onClearUtilityData = [&queue] { queue.clear(); };
    test::RecordingTraffic traffic;
    test::RecordingLog log;
    LoadProgress progress{words, settings, window, nullptr};
    ReplyParser parser{
        words, settings, {window, nullptr, nullptr, log}, progress, [] { return 3; }};
    LinkTimer timer{
        words, settings,
        LinkTimerParts{port, clock, queue, window, traffic, nullptr, log, parser, progress}};

    fuzz::InputReader input(data, size);
    std::size_t writesSeen = 0;
    int storesSinceWrite = 0;
    Image before = Image::of(words.handle);
    for (int step = 0; step < 400 && !input.empty(); ++step) {
        const unsigned char op = input.byte();
        switch (op % 6) {
        case 0: {
            const std::string body = kBodies[input.byte() % kBodies.size()];
            queue.append((input.byte() % 2 ? "T0100:" : "T0400:") + WrapCommandFrame(body).text);
            break;
        }
        case 1: {
            const std::string_view code = kReplyCodes[input.byte() % kReplyCodes.size()];
            const std::string whole = reply(code, input.text(ReplyDataLength(code) + 2), op & 0x40);
            const std::size_t cut = input.byte() % (whole.size() + 1);
            port.input += whole.substr(0, op & 0x80 ? cut : whole.size());
            break;
        }
        case 2:
            port.input += input.text(40);
            break;
        case 3:
            window.values["Check1"] = input.byte() % 2;
            break;
        case 4:
            port.open = input.byte() % 8 != 0;
            break;
        case 5: {
            // A body the frame builder must refuse when it holds a byte outside printable text.
            const std::string_view body = input.text(24);
            queue.SendHandleCommand(body, input.byte() % 2 ? "100" : "400");
            break;
        }
        default:
            break;
        }
        const int answeredBefore = timer.answeredFrame().number;
        const LinkTimer::Tick tick = timer.Timer2_Timer();
        FUZZ_CHECK(tick.nextIntervalMs >= 1);
        if (timer.RxRest()) {
            FUZZ_CHECK(timer.RxRest()->front() == '\x02');
        }
        const bool wrote = port.writes.size() > writesSeen;
        for (; writesSeen < port.writes.size(); ++writesSeen) {
            checkWrite(port.writes[writesSeen]);
        }
        // A handle answers each write once: at most one value is stored per write, under the
        // frame written last. A tick that writes may first take the previous frame's late reply,
        // so it may store under either frame, at most once each.
        const Image after = Image::of(words.handle);
        const int answeredAfter = timer.answeredFrame().number;
        int stores = 0;
        const auto stored = [&](int i) {
            FUZZ_CHECK(i == answeredAfter || (wrote && i == answeredBefore));
            ++stores;
        };
        for (int i = 0; i < HandleBuffer::kFieldCount; ++i) {
            if (after.fields[i] != before.fields[i] && !after.fields[i].empty()) {
                stored(i);
            }
        }
        for (int i = 0; i < HandleBuffer::kSlotCount; ++i) {
            if (after.slots[i] != before.slots[i]) {
                stored(i);
            }
        }
        storesSinceWrite = wrote ? 0 : storesSinceWrite + stores;
        FUZZ_CHECK(stores <= (wrote ? 2 : 1));
        FUZZ_CHECK(storesSinceWrite <= 1);
        before = after;
    }
    // Every line of the I/O log is masked already: no field reply shows its data.
    for (const std::string& line : log.ioLines) {
        const std::string bytes = CPureXXtoBytes(line);
        FUZZ_CHECK(MaskConfigPasswordBytes(bytes) == bytes);
    }
    // The configuration password written never reaches the traffic list.
    for (const std::string& line : traffic.lines) {
        if (line.find("[Input]") != std::string::npos) {
            FUZZ_CHECK(line.find("1234567890123456") == std::string::npos);
        }
    }
    return 0;
}
