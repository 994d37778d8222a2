#include "LinkFakes.h"

#include "core/AppSettings.h"
#include "link/engine/LinkTimer.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lokmar {
namespace {

using test::Reply;

std::string frameBytes(const std::string& body) {
    return std::string("\x11\x02") + body + "\x03\r\n";
}
std::string item(const std::string& wait, const std::string& body) {
    return "T" + wait + ":" + WrapCommandFrame(body).text;
}

class LinkTimerTest : public ::testing::Test {
protected:
    LinkTimerTest() {
        appSettings() = {};
        settings.optLiteModeNoDB = 1;
        settings.msgLinkLost = "[LM71LMRF(0)] lost";
        settings.msgConnected = "[LM71LMRF(0)] on COM[SerialPort]";
        settings.msgLoadProgress = "[LM71LMRF(0)] [ProgressPercentage]";
        window.onClearUtilityData = [this] { queue.clear(); };
    }

    // Ticks until the port has seen `count` writes more; returns the intervals of the ticks.
    std::vector<int> tickUntilWrites(std::size_t count, int limit = 100) {
        std::vector<int> intervals;
        const std::size_t target = port.writes.size() + count;
        while (port.writes.size() < target && limit-- > 0) {
            intervals.push_back(timer.Timer2_Timer().nextIntervalMs);
        }
        return intervals;
    }

    LinkWords words;
    LinkSettings settings;
    test::ScriptedPort port;
    test::FixedClock clock;
    CommandQueue queue;
    test::RecordingMainWindow window;
    test::RecordingBufferView view;
    test::RecordingTraffic traffic;
    test::RecordingLog log;
    LoadProgress progress{words, settings, window, nullptr};
    ReplyParser parser{words, settings, {window, &view, nullptr, log}, progress, [this] {
                           return port.CommPort();
                       }};
    LinkTimer timer{
        words, settings,
        LinkTimerParts{port, clock, queue, window, traffic, nullptr, log, parser, progress}};
};

TEST_F(LinkTimerTest, AnsweredFrameOccupiesTheLinkForItsWaitPlusAHundredMs) {
    queue.append(item("0400", "510105"));
    queue.append(item("0400", "510106"));
    ASSERT_EQ(timer.Timer2_Timer().nextIntervalMs, 400);
    ASSERT_EQ(port.writes, std::vector<std::string>{frameBytes("510105")});
    port.input = Reply("51", "12345678");

    const std::vector<int> intervals = tickUntilWrites(1);
    EXPECT_THAT(intervals, ::testing::ElementsAre(50, 50, 400));
    EXPECT_EQ(port.writes.back(), frameBytes("510106"));
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
    EXPECT_EQ(traffic.countContaining("[Input]-><11><02>510105<03><0D><0A>"), 1);
    EXPECT_EQ(traffic.countContaining("[Output]-><02><11>51511012345678<03><0D><0A>"), 1);
    EXPECT_EQ(traffic.lines.back(), "Dec-05-2026  09:07:03 [Input]-><11><02>510105<03><0D><0A>");
}

TEST_F(LinkTimerTest, SilentHandleGetsFiveWritesThenOneLossReport) {
    words.handle.HandleField[0] = "LMID-1";
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.link.HandleConnectionFlag = 1;
    words.progress.ApplyInProgress = 1;
    words.progress.PollInProgress = 1;
    window.values["Check1"] = 1;
    window.texts["labUtility(5)"] = "LMID-1 100%";
    queue.append(item("0100", "510105"));

    std::vector<int> intervals = tickUntilWrites(5);
    EXPECT_THAT(intervals, ::testing::ElementsAre(100, 50, 100, 50, 100, 50, 100, 50, 100));
    EXPECT_EQ(port.writes, std::vector<std::string>(5, frameBytes("510105")));

    intervals = {timer.Timer2_Timer().nextIntervalMs, timer.Timer2_Timer().nextIntervalMs};
    EXPECT_EQ(traffic.countContaining("No response from handle! handle is disconnected!"), 1);
    EXPECT_EQ(window.clearUtilityDataCalls, 1);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(words.handle.HandleField[0].empty());
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    EXPECT_EQ(words.link.HandleConnectionFlag, 0);
    EXPECT_EQ(words.link.LoopCmdInterval, 4000);
    EXPECT_EQ(words.progress.ApplyInProgress, 0);
    EXPECT_EQ(words.progress.PollInProgress, 0);
    EXPECT_EQ(window.texts["labNotics"], "LMID-1 lost");
    EXPECT_EQ(window.colors["labUtility(16)"], ForeColor::Red);
    // The status line shows the loss, not the finished load.
    EXPECT_EQ(window.texts["labUtility(5)"], "LMID-1 lost");
    EXPECT_EQ(window.colors["labUtility(5)"], ForeColor::Red);

    // The handle stays silent: the heartbeat is resent and lost again, without a new report.
    for (int i = 0; i < 40; ++i) {
        timer.Timer2_Timer();
    }
    EXPECT_GT(port.writes.size(), 10u);
    EXPECT_EQ(port.writes.back(), frameBytes("710100"));
    EXPECT_EQ(traffic.countContaining("No response from handle!"), 1);
    EXPECT_EQ(window.clearUtilityDataCalls, 1);
    // Repeated heartbeat writes stand once in the traffic list.
    EXPECT_EQ(traffic.countContaining("[Input]-><11><02>710100<03><0D><0A>"), 1);
}

// A handle answers a frame once: a second line before the next write (an echo, a duplicate, an
// intruder) is shown masked and logged, never stored over the value just filed.
TEST_F(LinkTimerTest, OnlyTheFirstReplyToAFrameIsFiledFurtherLinesAreDropped) {
    queue.append(item("0400", "710100"));
    timer.Timer2_Timer();
    port.input = Reply("71", "LMID-AAAAAAAAAAA") + Reply("71", "INJECTEDINJECTED");
    timer.Timer2_Timer();
    port.input = Reply("71", "LMID-CCCCCCCCCCC");
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.HandleField[0], "LMID-AAAAAAAAAAA");
    EXPECT_EQ(port.Tag, "");
    // Each line is shown once; no field reply shows its data, filed or dropped.
    EXPECT_EQ(traffic.countContaining("[Output]-><02><11>717110****************<03><0D><0A>"), 3);
    EXPECT_EQ(traffic.countContaining("LMID-"), 0);
    EXPECT_EQ(traffic.countContaining("INJECTED"), 0);
    EXPECT_EQ(
        std::count_if(log.errors.begin(), log.errors.end(),
                      [](const std::string& e) { return e.starts_with("DoCommReturnError|"); }),
        2);
}

TEST_F(LinkTimerTest, SplitReplyIsParsedOnceUnderItsOwnSlot) {
    queue.append(item("0400", "510105"));
    timer.Timer2_Timer();
    const std::string reply = Reply("51", "12345678");
    port.input = reply.substr(0, 9);
    timer.Timer2_Timer();
    EXPECT_EQ(port.Tag, "") << "the beginning of a reply counts as the answer";
    EXPECT_TRUE(timer.RxRest().has_value());

    port.input = reply.substr(9);
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 50) << "the line is whole: the wait ends";
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
    EXPECT_TRUE(words.handle.CardSlot[0].empty());
    EXPECT_EQ(traffic.countContaining("[Output]"), 1);
    EXPECT_FALSE(timer.RxRest().has_value());
}

// Bytes around a reply never cost it: the framing finds the line wherever it starts, holds a
// first part that came with the write, and holds nothing that cannot begin a reply.
TEST_F(LinkTimerTest, ReplyIsFiledWhateverBytesSurroundItAndTheLinkIsNotHeldUp) {
    const std::string reply = Reply("51", "12345678");
    struct Case {
        const char* name;
        std::string withWrite; // arrives within the tick of the write
        std::string atWait;    // arrives before the waiting tick
    };
    const std::vector<Case> cases{
        {"a bare line end ahead", "", "\r\n" + reply},
        {"noise ahead", "", std::string("\x7f\x00zz\x03", 5) + reply},
        {"a broken reply ahead", "", reply.substr(0, 7) + reply},
        {"first part in the tick of the write", reply.substr(0, 6), reply.substr(6)},
        {"trailing bytes", "", reply + "zz"},
        {"trailing line end", "", reply + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        words.handle.CardSlot[5].clear();
        queue.append(item("0400", "510105"));
        queue.append(item("0400", "510106"));
        port.arrivesRightAfterWrite = c.withWrite;
        const std::size_t writesBefore = port.writes.size();
        timer.Timer2_Timer();
        port.input += c.atWait;
        const std::vector<int> intervals = tickUntilWrites(1);
        EXPECT_EQ(words.handle.CardSlot[5], "12345678");
        EXPECT_EQ(port.writes.size(), writesBefore + 2) << "answered: written once";
        EXPECT_THAT(intervals, ::testing::ElementsAre(50, 50, 400)) << "no wait for a rest";
        // The second frame's reply leaves the link idle for the next case.
        port.input = Reply("51", "00000000");
        for (int tick = 0; tick < 4; ++tick) {
            timer.Timer2_Timer();
        }
    }
}

// A handle slower than the waiting time: its reply to the first write comes during the resend's
// wait, and the resend draws a second one. Each is filed under the frame it answers or dropped;
// the password field's value never shows up under field 0A nor in the traffic list.
TEST_F(LinkTimerTest, LateRepliesAndTheirDuplicatesAreNeverFiledUnderTheNextFrame) {
    settings.optEnableLog_RS485IO = 1;
    queue.append(item("0100", "710109"));
    queue.append(item("0100", "71010A"));
    timer.Timer2_Timer();                               // writes field 09
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 50); // nothing yet: the wait ends
    timer.Timer2_Timer();                               // resends field 09
    ASSERT_EQ(port.writes.size(), 2u);
    port.input = Reply("71", "PASS09PASS09PASS"); // the first write's reply, late
    const int absorbing = timer.Timer2_Timer().nextIntervalMs;
    EXPECT_EQ(absorbing, 200) << "one more wait and resend period for the duplicate";
    EXPECT_EQ(words.handle.HandleField[9], "PASS09PASS09PASS");
    port.input = Reply("71", "PASS09PASS09PASS"); // the resend's reply
    tickUntilWrites(1);
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.writes.back(), frameBytes("71010A"));
    port.input = Reply("71", "OPTIONS-0A      ");
    tickUntilWrites(0);
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.HandleField[9], "PASS09PASS09PASS");
    EXPECT_EQ(words.handle.HandleField[10], "OPTIONS-0A");
    for (const std::string& line : traffic.lines) {
        EXPECT_EQ(line.find("PASS09"), std::string::npos) << line;
    }
    for (const std::string& line : log.ioLines) {
        EXPECT_EQ(line.find("<50><41><53><53>"), std::string::npos) << line;
    }
}

// A handle whose reply to the resend of the field-09 read comes after the wait for duplicates
// has ended: it is filed under the next read of the same code, field 0A. Logs and the traffic
// list still never show the password, whatever frame its reply is filed under.
TEST_F(LinkTimerTest, APasswordReplyFiledUnderAnotherFieldIsStillMasked) {
    using std::chrono::milliseconds;
    settings.optEnableLog_RS485IO = 1;
    queue.append(item("0100", "710109"));
    queue.append(item("0100", "71010A"));
    timer.Timer2_Timer();                               // writes field 09
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 50); // nothing yet: the wait ends
    timer.Timer2_Timer();                               // resends field 09
    port.input = Reply("71", "PASS09PASS09PASS");       // the first write's reply, late
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.HandleField[9], "PASS09PASS09PASS");
    clock.steady += milliseconds(500); // the resend's reply is later than its window
    tickUntilWrites(1);
    ASSERT_EQ(port.writes.back(), frameBytes("71010A"));
    port.input = Reply("71", "PASS09PASS09PASS"); // the resend's reply
    timer.Timer2_Timer();
    ASSERT_EQ(log.ioLines.size(), 2u) << "both replies reached the I/O log";
    for (const std::string& line : traffic.lines) {
        EXPECT_EQ(line.find("PASS09"), std::string::npos) << line;
    }
    for (const std::string& line : log.ioLines) {
        EXPECT_EQ(line.find("<50><41><53><53>"), std::string::npos) << line;
    }
}

// A handle that answers again after a few unanswered heartbeats: the link waits for duplicates
// only until twice the waiting time after the latest write, not once per earlier write.
TEST_F(LinkTimerTest, TheWaitForDuplicatesEndsTwiceTheWaitingTimeAfterTheLatestWrite) {
    using std::chrono::milliseconds;
    queue.append(item("1000", "710100"));
    queue.append(item("1000", "710101"));
    for (int write = 0; write < 4; ++write) {
        timer.Timer2_Timer(); // writes (first time) or resends
        clock.steady += milliseconds(1000);
        timer.Timer2_Timer(); // the wait ends empty
        clock.steady += milliseconds(50);
    }
    ASSERT_EQ(port.writes.size(), 4u);
    timer.Timer2_Timer(); // the fifth write
    clock.steady += milliseconds(1000);
    port.input = Reply("71", "LMID-AAAAAAAAAAA");
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 1000) << "2 x 1000 ms after the last write";
    EXPECT_EQ(words.handle.HandleField[0], "LMID-AAAAAAAAAAA");
    clock.steady += milliseconds(1000);
    const std::vector<int> intervals = tickUntilWrites(1);
    EXPECT_THAT(intervals, ::testing::ElementsAre(50, 1000));
    EXPECT_EQ(port.writes.back(), frameBytes("710101"));
}

// A heartbeat answered only at its resend (a handle answering again after a loss): the wait for
// late replies of its earlier writes holds the link only when another frame comes next. The next
// heartbeat takes such a reply as what it is, so the link goes on at once.
struct ResentHeartbeatCase {
    const char* name;
    bool pollQueuedFirst; // the full poll's first read was queued before the resend
    std::string nextFrame;
    std::vector<int> intervalsBeforeNextWrite;
};

void PrintTo(const ResentHeartbeatCase& c, std::ostream* os) {
    *os << c.name;
}

class ResentHeartbeatTest : public LinkTimerTest,
                            public ::testing::WithParamInterface<ResentHeartbeatCase> {};

TEST_P(ResentHeartbeatTest, WaitsForLateRepliesOnlyWhenAnotherFrameComesNext) {
    using std::chrono::milliseconds;
    const ResentHeartbeatCase& c = GetParam();
    window.values["Check1"] = 1;
    words.link.LoopCmdInterval = 1000;
    timer.Timer2_Timer(); // queues and writes the heartbeat
    clock.steady += milliseconds(1000);
    timer.Timer2_Timer(); // the wait ends empty
    clock.steady += milliseconds(50);
    if (c.pollQueuedFirst) {
        queue.append(item("0100", "710104"));
    }
    timer.Timer2_Timer(); // resends it, the next heartbeat queued first when the queue is empty
    ASSERT_EQ(port.writes, std::vector<std::string>(2, frameBytes("710100")));
    queue.append(item("0100", "710104")); // the poll, queued while the resend waits
    clock.steady += milliseconds(1000);
    port.input = Reply("71", "LMID-AAAAAAAAAAA");
    const std::vector<int> intervals = tickUntilWrites(1);
    EXPECT_EQ(words.handle.HandleField[0], "LMID-AAAAAAAAAAA");
    EXPECT_EQ(intervals, c.intervalsBeforeNextWrite);
    EXPECT_EQ(port.writes.back(), frameBytes(c.nextFrame));
}

INSTANTIATE_TEST_SUITE_P(
    LinkTimer, ResentHeartbeatTest,
    ::testing::Values(
        ResentHeartbeatCase{"NextHeartbeatGoesOutAtOnce", false, "710100", {50, 50, 1000}},
        ResentHeartbeatCase{
            "AnotherReadWaitsTwiceTheWaitAfterTheResend", true, "710104", {1000, 50, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply that comes between the end of the wait and the resend is the frame's own: taken, and
// the frame is not written again.
TEST_F(LinkTimerTest, AReplyJustAfterTheWaitIsTakenBeforeAResend) {
    queue.append(item("0100", "510105"));
    queue.append(item("0100", "510106"));
    timer.Timer2_Timer();
    timer.Timer2_Timer(); // the wait ends empty
    port.input = Reply("51", "12345678");
    tickUntilWrites(1);
    EXPECT_EQ(port.writes, (std::vector<std::string>{frameBytes("510105"), frameBytes("510106")}));
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
    EXPECT_TRUE(words.handle.CardSlot[6].empty());
}

// Whatever is still unread when the next frame goes out is dropped before the write.
TEST_F(LinkTimerTest, StaleInputIsDroppedBeforeTheNextWrite) {
    queue.append(item("0100", "510105"));
    timer.Timer2_Timer();
    port.input = Reply("51", "12345678");
    tickUntilWrites(0);
    timer.Timer2_Timer();
    timer.Timer2_Timer();
    queue.append(item("0100", "510106"));
    port.input = Reply("51", "STALE000");
    tickUntilWrites(1);
    EXPECT_TRUE(words.handle.CardSlot[6].empty()) << "a stale line was filed under the new frame";
    port.input = Reply("51", "87654321");
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
    EXPECT_EQ(words.handle.CardSlot[6], "87654321");
}

TEST_F(LinkTimerTest, ConfigurationPasswordIsMaskedInTrafficAndIoLog) {
    settings.optEnableLog_RS485IO = 1;
    queue.append(item("0400", "610909" + std::string("87654321        ")));
    queue.append(item("0400", "710109"));
    timer.Timer2_Timer();
    port.input = Reply("61", "");
    tickUntilWrites(1);
    port.input = Reply("71", "12345678        ");
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.HandleField[9], "12345678");
    for (const std::string& line : traffic.lines) {
        EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
        EXPECT_EQ(line.find("87654321"), std::string::npos) << line;
    }
    ASSERT_EQ(log.ioLines.size(), 2u);
    EXPECT_EQ(log.ioLines[1].find("<31><32><33>"), std::string::npos);
}

TEST_F(LinkTimerTest, IoLogHoldsTheReceivedBytesEvenWhenTheySpellAnEscape) {
    settings.optEnableLog_RS485IO = 1;
    queue.append(item("0400", "510104"));
    timer.Timer2_Timer();
    port.input = Reply("51", "a<0D><0A");
    timer.Timer2_Timer();
    ASSERT_EQ(log.ioLines.size(), 1u);
    // "<" is 3C: the card's characters are logged, never a CR LF inside the line.
    EXPECT_NE(log.ioLines[0].find("<61><3C><30><44><3E>"), std::string::npos) << log.ioLines[0];
    EXPECT_EQ(log.ioLines[0].find("<0D><0A>"), log.ioLines[0].size() - 8) << log.ioLines[0];
}

TEST_F(LinkTimerTest, FailingWriteTakesTheLinkErrorPath) {
    words.handle.HandleField[0] = "LMID-1";
    words.link.HandleConnectionFlag = 1;
    port.failWrites = true;
    queue.append(item("0400", "510105"));
    const LinkTimer::Tick tick = timer.Timer2_Timer();
    EXPECT_FALSE(tick.timerEnabled);
    EXPECT_TRUE(tick.startPortScan);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    EXPECT_EQ(words.link.HandleConnectionFlag, 0);
    EXPECT_EQ(traffic.countContaining("No response from handle!"), 1);
    ASSERT_FALSE(log.errors.empty());
    EXPECT_THAT(log.errors.back(), ::testing::StartsWith("Timer2Error|"));
}

TEST_F(LinkTimerTest, ProgressOfAFullReadFollowsTheQueue) {
    words.handle.HandleField[0] = "LMID-1";
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    for (int i = 0; i < 40; ++i) {
        queue.append(item("0400", "510105"));
    }
    timer.Timer2_Timer();
    EXPECT_EQ(window.texts["labNotics"], "LMID-1 61");
    EXPECT_EQ(window.texts["labUtility(5)"], "LMID-1 61");
}

TEST_F(LinkTimerTest, TrafficListIsCappedOneLinePerTick) {
    for (int i = 0; i < 10000; ++i) {
        traffic.insertTop("line");
    }
    timer.Timer2_Timer();
    EXPECT_EQ(traffic.count(), 9999);
    timer.Timer2_Timer();
    EXPECT_EQ(traffic.count(), 9998);
    timer.Timer2_Timer();
    EXPECT_EQ(traffic.count(), 9998);
}

TEST_F(LinkTimerTest, ClosingWindowStopsTheTimer) {
    EXPECT_TRUE(timer.Timer2_Timer().timerEnabled);
    window.closing = true;
    EXPECT_FALSE(timer.Timer2_Timer().timerEnabled);
}

TEST_F(LinkTimerTest, LongHeartbeatStillGivesATimedItem) {
    window.values["Check1"] = 1;
    words.link.LoopCmdInterval = 30000;
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 9999);
    EXPECT_EQ(port.writes, std::vector<std::string>{frameBytes("710100")});
}

TEST_F(LinkTimerTest, ItemWithoutWaitingTimeIsDroppedNotSent) {
    queue.append("1"); // what the emulation ring puts in the queue
    const LinkTimer::Tick tick = timer.Timer2_Timer();
    EXPECT_GT(tick.nextIntervalMs, 0);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(queue.empty());
}

TEST_F(LinkTimerTest, HeartbeatOfAKnownIdleHandleRepollsMissingData) {
    settings.MaxCardAddress = 49;
    window.values["Check1"] = 1;
    words.handle.HandleField[0] = "LMID-1";
    words.link.HandleConnectionFlag = 1;
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    timer.Timer2_Timer();
    // Heartbeat written; behind it the re-poll: 7 fields, 4 values, 50 slots and slot 54.
    EXPECT_EQ(port.writes, std::vector<std::string>{frameBytes("710100")});
    EXPECT_EQ(queue.size(), 62u);
}

} // namespace
} // namespace lokmar

namespace lokmar {
namespace {

std::string idReply(const std::string& id) {
    return Reply("71", (id + std::string(16, ' ')).substr(0, 16));
}

// A request's frames go only to the handle it was checked against. The link knows who answers
// from the last read of field 00 while every write since was answered: a frame of a request
// waits for that read, and an unanswered one is resent only after the ID was read again.
class RequestFramesTest : public LinkTimerTest {
protected:
    // The handle gives `answersIdRead` once the request's first frame went unanswered.
    void runWith(const std::string& answersIdRead, bool resent) {
        words.handle.HandleField[0] = "LMID-1";
        words.link.UpdateHandleConnectedFlag = kStateIdle;
        words.link.HandleConnectionFlag = 1;
        const FrameRunPtr run = MakeFrameRun("LMID-1");
        queue.SendHandleCommands({CmdWriteCardSlot(0, "11111111"), CmdReadCardSlot(0)}, "100", run);
        queue.append(item("0100", "510105")); // a frame of no request

        // Nothing tells yet who answers: the ID is read before the request's first frame.
        tickUntilWrites(1);
        EXPECT_EQ(port.writes.back(), frameBytes("710100"));
        port.input = idReply("LMID-1");
        tickUntilWrites(1);
        EXPECT_EQ(port.writes.back(), frameBytes("410500"
                                                 "11111111"));

        // Unanswered: the handle may have been swapped; its ID is read in place of the resend.
        tickUntilWrites(1);
        EXPECT_EQ(port.writes.back(), frameBytes("710100"));
        port.input = idReply(answersIdRead);
        tickUntilWrites(1);
        for (int tick = 0; tick < 10; ++tick) {
            port.input = Reply("51", "FFFFFFFF");
            tickUntilWrites(1);
        }
        const auto wrote = [&](const std::string& body) {
            return std::count(port.writes.begin(), port.writes.end(), frameBytes(body));
        };
        EXPECT_EQ(wrote("410500"
                        "11111111"),
                  resent ? 2 : 1);
        EXPECT_EQ(wrote("510100"), resent ? 1 : 0);
        EXPECT_EQ(wrote("510105"), 1) << "other frames still go";
        EXPECT_EQ(run->withdrawn(), !resent) << run->withdrawnBecause();
    }
};

TEST_F(RequestFramesTest, TheSameHandleAfterASilenceGetsTheResend) {
    runWith("LMID-1", true);
}

TEST_F(RequestFramesTest, AnotherHandleOnThePortGetsNoneOfThem) {
    runWith("LMID-2", false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
}

} // namespace
} // namespace lokmar
