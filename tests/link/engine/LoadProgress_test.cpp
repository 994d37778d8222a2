/*
 * Checks how LoadProgress turns reply counts into percentage text and balloons, and which reads it
 * queues again for an image with gaps. The fixture joins one LoadProgress to plain words and
 * settings and to recording fakes. A fixture test sets counters or image values, makes the call,
 * then compares the recorded texts, balloons or queue items.
 */
#include "LinkFakes.h"

#include "core/AppSettings.h"
#include "link/engine/LoadProgress.h"
#include "link/queue/CommandQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lokmar {
namespace {

// 3 of 8 is 37.5 and is cut to 37, not rounded. A total of 0 must not be divided by: it gives 100
// once a reply was counted and 0 before that.
TEST(ProgressPercentage, TruncatesAndClamps) {
    EXPECT_EQ(ProgressPercentage(3, 8), 37);
    EXPECT_EQ(ProgressPercentage(9, 8), 100);
    EXPECT_EQ(ProgressPercentage(-1, 8), 0);
    EXPECT_EQ(ProgressPercentage(1, 0), 100);
    EXPECT_EQ(ProgressPercentage(0, 0), 0);
}

class LoadProgressTest : public ::testing::Test {
protected:
    // Settings reached through appSettings() outlive a single test, so they are reset here. The
    // spaces around the ID are deliberate: the expected texts show it trimmed.
    LoadProgressTest() {
        appSettings() = {};
        settings.msgLoadProgress = "[LM71LMRF(0)]: [ProgressPercentage]";
        settings.optShowInSysTray = 1;
        words.handle.HandleField[0] = " LMID-1 ";
    }
    LinkWords words;
    LinkSettings settings;
    test::RecordingMainWindow window;
    test::RecordingTray tray;
    LoadProgress progress{words, settings, window, &tray};
};

TEST_F(LoadProgressTest, CountsRepliesOfTheRunningSequence) {
    words.progress.ApplyInProgress = 1;
    words.progress.ApplyCmdCount = 8;
    for (int i = 0; i < 3; ++i) {
        progress.UpdateLoadProgress(false);
    }
    EXPECT_EQ(window.texts["labUtility(5)"], "LMID-1: 37");
    EXPECT_EQ(window.texts["labNotics"], "LMID-1: 37");
    EXPECT_EQ(tray.balloons.size(), 3u);
    // Six more replies make nine for eight commands, so the text must stop at 100.
    for (int i = 0; i < 6; ++i) {
        progress.UpdateLoadProgress(false);
    }
    EXPECT_EQ(words.progress.ApplyProgressText, "100");
}

TEST_F(LoadProgressTest, NothingRunsNothingChanges) {
    progress.UpdateLoadProgress(false);
    EXPECT_TRUE(window.texts.empty());
    EXPECT_TRUE(tray.balloons.empty());
}

TEST_F(LoadProgressTest, NoBalloonWhenAllPopsAreHidden) {
    settings.optSystrayHideAllPop = 1;
    words.progress.PollInProgress = 1;
    words.progress.PollCmdCount = 2;
    progress.UpdateLoadProgress(false);
    EXPECT_EQ(window.texts["labNotics"], "LMID-1: 50");
    EXPECT_TRUE(tray.balloons.empty());
}

TEST_F(LoadProgressTest, RepollOfAnEmptyImageEndsWithTheReadOfSlot54) {
    settings.MaxCardAddress = 49;
    words.handle = {};
    CommandQueue queue;
    progress.CheckHandleDataPolled(queue);
    std::vector<std::string> expected;
    auto add = [&](const std::string& wait, const std::string& body) {
        expected.push_back("T" + wait + ":<11><02>" + body + "<03><0D><0A>");
    };
    // Fields 04, 06 and 07 are empty too but are not expected in the queue.
    for (const char* nn : {"00", "01", "02", "03", "05", "08", "09", "0A"}) {
        add("0400", std::string("7101") + nn);
    }
    for (const char* body : {"1500", "8100", "1900", "1B00"}) {
        add("0500", body);
    }
    const char hex[] = "0123456789ABCDEF";
    for (int slot = 0; slot <= 49; ++slot) {
        add("0400", std::string("5101") + hex[slot / 16] + hex[slot % 16]);
    }
    // 8 fields, 4 single reads and 50 slots make 62; the closing read of slot 54 (hex 36) comes on
    // top.
    ASSERT_EQ(expected.size(), 62u);
    add("0400", "510136");
    EXPECT_THAT(queue.items(), ::testing::ElementsAreArray(expected));
}

TEST_F(LoadProgressTest, RepollOfAFullImageQueuesNothing) {
    for (auto& f : words.handle.HandleField) {
        f = "x";
    }
    // FFFFFFFF counts as an answered slot; an empty string would be read again.
    for (auto& s : words.handle.CardSlot) {
        s = "FFFFFFFF";
    }
    words.handle.SensorMode = words.handle.SensorDetection = "00";
    words.handle.AdminMode = "0000";
    words.handle.LastPresentedCard = "FFFFFFFF";
    words.handle.HandleField[4] = words.handle.HandleField[6] = ""; // never asked again
    CommandQueue queue;
    progress.CheckHandleDataPolled(queue);
    EXPECT_TRUE(queue.empty());
}

} // namespace
} // namespace lokmar
