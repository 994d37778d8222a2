#include "LinkFakes.h"

#include "core/AppSettings.h"
#include "link/engine/LinkTimer.h"
#include "link/protocol/FrameText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lokmar {
namespace {

using test::Reply;

std::string frameBytes(const std::string& body) {
    return std::string("\x11\x02") + body + "\x03\r\n";
}
std::string item(const std::string& wait, const std::string& body) {
    return "T" + wait + ":" + WrapCommandFrame(body);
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

TEST_F(LinkTimerTest, TwoLinesInOneReadAreParsedInOrder) {
    queue.append(item("0400", "710100"));
    timer.Timer2_Timer();
    port.input = Reply("71", "LMID-AAAAAAAAAAA") + Reply("71", "LMID-BBBBBBBBBBB");
    timer.Timer2_Timer();
    EXPECT_EQ(words.handle.HandleField[0], "LMID-BBBBBBBBBBB");
    ASSERT_GE(traffic.lines.size(), 3u);
    EXPECT_NE(traffic.lines[0].find("BBBB"), std::string::npos);
    EXPECT_NE(traffic.lines[1].find("AAAA"), std::string::npos);
    EXPECT_EQ(port.Tag, "");
}

TEST_F(LinkTimerTest, SplitReplyIsParsedOnceUnderItsOwnSlot) {
    queue.append(item("0400", "510105"));
    timer.Timer2_Timer();
    const std::string reply = Reply("51", "12345678");
    port.input = reply.substr(0, 9);
    timer.Timer2_Timer();
    EXPECT_EQ(port.Tag, "") << "any byte counts as the answer";
    EXPECT_TRUE(timer.RxRest().has_value());

    port.input = reply.substr(9);
    EXPECT_EQ(timer.Timer2_Timer().nextIntervalMs, 1000);
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
    EXPECT_TRUE(words.handle.CardSlot[0].empty());
    EXPECT_EQ(traffic.countContaining("[Output]"), 1);
    EXPECT_FALSE(timer.RxRest().has_value());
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
    queue.append(item("0400", "710104"));
    timer.Timer2_Timer();
    port.input = Reply("71", "a<0D><0A>       ");
    timer.Timer2_Timer();
    ASSERT_EQ(log.ioLines.size(), 1u);
    // "<" is 3C: the name's characters are logged, never a CR LF inside the line.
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
