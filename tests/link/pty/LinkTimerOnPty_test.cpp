// The link timer driven in real time against the simulated handle on a pseudo-terminal, with
// short waiting times. Assertions are on order, counts and generous bounds, never on tight
// durations.

#include "LinkFakes.h"

#include "core/AppSettings.h"
#include "link/engine/LinkTimer.h"
#include "link/protocol/FrameText.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr int kWaitMs = 200;

std::string item(const std::string& body) {
    return "T0" + std::to_string(kWaitMs) + ":" + WrapCommandFrame(body).text;
}
std::string frameBytes(const std::string& body) {
    return std::string("\x11\x02") + body + "\x03\r\n";
}

class LinkOnPty : public ::testing::Test {
protected:
    LinkOnPty() {
        appSettings() = {};
        settings.optLiteModeNoDB = 1;
        settings.msgLinkLost = "[LM71LMRF(0)] lost";
        settings.optConnectionDiscoverInterval = "150";
        window.onClearUtilityData = [this] { queue.clear(); };
        sim::HandleState state;
        state.setField(0, "LMID-0001A2B3C4D");
        state.slots[5] = "0A0B0C0D";
        handle.setState(state);
        handle.start();
        port.setCommPort(3);
        port.setSettings("9600,n,8,1");
        port.setPortOpen(true);
    }

    // Runs the timer as its form would, until done() holds or the time is up; the time only
    // ends a run that never gets there, so it leaves room for a loaded machine.
    template <typename Done> bool runUntil(Done done, Ms timeout = 30000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            const LinkTimer::Tick tick = timer.Timer2_Timer();
            std::this_thread::sleep_for(Ms(tick.nextIntervalMs));
        }
        return true;
    }

    static Ms gap(const sim::ReceivedFrame& a, const sim::ReceivedFrame& b) {
        return std::chrono::duration_cast<Ms>(b.at - a.at);
    }

    test::TempFolder folder;
    sim::SimulatedHandle handle{folder / "dosdevices", 3};
    CommControl port{folder.path()};
    LinkWords words;
    LinkSettings settings;
    SystemClock clock;
    CommandQueue queue;
    test::RecordingMainWindow window;
    test::RecordingTraffic traffic;
    test::RecordingLog log;
    LoadProgress progress{words, settings, window, nullptr};
    ReplyParser parser{words, settings, {window, nullptr, nullptr, log}, progress, [this] {
                           return port.CommPort();
                       }};
    LinkTimer timer{
        words, settings,
        LinkTimerParts{port, clock, queue, window, traffic, nullptr, log, parser, progress}};
};

TEST_F(LinkOnPty, AnsweredFrameGivesOneInputAndOneOutputLineAndFreesTheLinkAfterItsWait) {
    queue.append(item("510105"));
    queue.append(item("510106"));
    ASSERT_TRUE(runUntil([&] { return handle.received().size() >= 2; }));

    const auto frames = handle.received();
    EXPECT_EQ(frames[0].bytes, frameBytes("510105"));
    EXPECT_EQ(frames[1].bytes, frameBytes("510106"));
    // The link is free about wait + 100 ms after the write (the exact ticks are unit-tested);
    // the simulator's own read times on a loaded machine only allow a loose lower bound.
    EXPECT_GE(gap(frames[0], frames[1]), Ms(kWaitMs));
    EXPECT_LT(gap(frames[0], frames[1]), Ms(kWaitMs + 1500));
    EXPECT_EQ(words.handle.CardSlot[5], "0A0B0C0D");
    EXPECT_EQ(traffic.countContaining("[Input]-><11><02>510105<03><0D><0A>"), 1);
    EXPECT_EQ(traffic.countContaining("[Output]-><02><11>515108"
                                      "0A0B0C0D<03><0D><0A>"),
              1);
}

TEST_F(LinkOnPty, SilentHandleGetsFiveIdenticalWritesThenOneLossReport) {
    words.handle.HandleField[0] = "LMID-0001A2B3C4D";
    words.link.HandleConnectionFlag = 1;
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    queue.append(item("510105"));
    queue.append(item("510106"));

    ASSERT_TRUE(runUntil([&] { return traffic.countContaining("No response from handle!") > 0; }));
    const auto frames = handle.received();
    ASSERT_EQ(frames.size(), 5u);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bytes, frameBytes("510105"));
        EXPECT_GE(gap(frames[i - 1], frames[i]), Ms(kWaitMs - 50));
        EXPECT_LT(gap(frames[i - 1], frames[i]), Ms(kWaitMs + 1500));
    }
    EXPECT_EQ(traffic.top().substr(21),
              " [Input]->No response from handle! handle is disconnected!");
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(words.handle.HandleField[0].empty());
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    EXPECT_EQ(window.clearUtilityDataCalls, 1);

    // The heartbeat keeps asking the silent handle; its loss is not reported a second time.
    window.values["Check1"] = 1;
    ASSERT_TRUE(runUntil([&] { return handle.received().size() >= 5 + 11; }));
    EXPECT_EQ(handle.received().back().bytes, frameBytes("710100"));
    EXPECT_EQ(traffic.countContaining("No response from handle!"), 1);
    EXPECT_EQ(window.clearUtilityDataCalls, 1);
}

TEST_F(LinkOnPty, ASecondLineInTheSameWriteIsDroppedNotStored) {
    handle.updateFaults([](sim::Faults& f) {
        f.secondLine = std::string("\x02\x11") + "717110INJECTEDINJECTED" + "\x03\r\n";
    });
    queue.append(item("710100"));
    ASSERT_TRUE(runUntil([&] { return traffic.countContaining("[Output]") >= 2; }));
    EXPECT_EQ(words.handle.HandleField[0], "LMID-0001A2B3C4D");
    EXPECT_EQ(traffic.countContaining("INJECTED"), 0);
    // Both lines are shown, neither with its data: a field reply names no field.
    EXPECT_EQ(traffic.countContaining("[Output]-><02><11>717110****************<03><0D><0A>"), 2);
}

// Every fault of the simulated handle on every reply: a sequence of field and slot reads still
// stores exactly the handle's values, each under its own field or slot.
TEST_F(LinkOnPty, EveryReplyFaultStillFilesEachValueUnderItsOwnFrame) {
    struct Case {
        const char* name;
        std::function<void(sim::Faults&)> fault;
    };
    const std::vector<Case> cases{
        {"bare line end ahead", [](sim::Faults& f) { f.noiseBefore = "\r\n"; }},
        {"noise ahead", [](sim::Faults& f) { f.noiseBefore = std::string("\x7f\x00zz", 4); }},
        {"split with a gap",
         [](sim::Faults& f) {
             f.splitReply = true;
             f.splitAt = 6;
             f.splitGap = 120ms;
         }},
        {"extra line",
         [](sim::Faults& f) {
             f.secondLine = std::string("\x02\x11") + "717110INJECTEDINJECTED" + "\x03\r\n";
         }},
        {"trailing bytes", [](sim::Faults& f) { f.noiseAfter = "zz"; }},
        {"later than the wait", [](sim::Faults& f) { f.latency = Ms(kWaitMs + 70); }},
    };
    sim::HandleState state;
    const std::vector<std::string> fields{"LMID-0001A2B3C4D", "011", "Model 1", "SN-1", "Door A"};
    for (std::size_t n = 0; n < fields.size(); ++n) {
        state.setField(static_cast<int>(n), fields[n]);
    }
    state.slots[5] = "0A0B0C0D";
    state.slots[6] = "01020304";
    handle.setState(state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle.setFaults({});
        handle.updateFaults(c.fault);
        words.handle = {};
        for (std::size_t n = 0; n < fields.size(); ++n) {
            queue.append(item("71010" + std::to_string(n)));
        }
        queue.append(item("510105"));
        queue.append(item("510106"));
        const auto idle = [&] {
            return queue.empty() && timer.SendHold() == 0 && port.Tag.empty();
        };
        ASSERT_TRUE(runUntil(idle, 30000ms)) << ::testing::PrintToString(traffic.lines);
        runUntil([] { return false; }, Ms(3 * kWaitMs));
        for (std::size_t n = 0; n < fields.size(); ++n) {
            EXPECT_EQ(words.handle.HandleField[n], fields[n]) << "field " << n;
        }
        EXPECT_EQ(words.handle.CardSlot[5], "0A0B0C0D");
        EXPECT_EQ(words.handle.CardSlot[6], "01020304");
        EXPECT_EQ(traffic.countContaining("INJECTED"), 0);
    }
}

TEST_F(LinkOnPty, SplitReplyIsParsedOnceUnderItsOwnSlot) {
    handle.updateFaults([](sim::Faults& f) {
        f.splitReply = true;
        f.splitAt = 9;
        f.splitGap = 80ms;
        // The wire time of a reply at 9600 baud: its first part never comes back within the
        // tick that wrote the frame.
        f.latency = 40ms;
    });
    queue.append(item("510105"));
    ASSERT_TRUE(runUntil([&] { return !words.handle.CardSlot[5].empty(); }))
        << ::testing::PrintToString(traffic.lines) << ::testing::PrintToString(log.errors);
    EXPECT_EQ(words.handle.CardSlot[5], "0A0B0C0D");
    EXPECT_TRUE(words.handle.CardSlot[0].empty());
    // Let the link settle: the line is not parsed a second time and the frame is not resent.
    runUntil([] { return false; }, 600ms);
    EXPECT_EQ(traffic.countContaining("[Output]"), 1);
    EXPECT_EQ(handle.received().size(), 1u);
}

} // namespace
} // namespace lokmar
