/*
 * Drives the handle discovery timer by hand, one tick per call. A test sets the state flag and the
 * handle's ID in the shared words, calls Timer1_Timer, then checks the new state, the queued
 * commands and what the window, buffer view and store recorded. An answered handle is checked
 * against the store and, if new, read in full; a lost one is cleared away and the state returns to
 * idle. With optLiteModeNoDB set, the same steps run without the store.
 */
#include "web/mirror/HandleDiscovery.h"

#include "link/discovery/RecordingWindow.h"
#include "web/unit/WebFakes.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// The discovery member comes last because its initializer uses the members above it. Tests change
// those members after construction, and the next tick works with the changed values.
struct Discovery : ::testing::Test {
    LinkWords words;
    AppSettings settings;
    AppMessages messages;
    testing::RecordingWindow window;
    testing::RecordingBufferView bufferView;
    testing::RecordingStore store;
    CommandQueue queue;
    std::vector<std::string> errors;
    HandleDiscovery discovery{
        words, settings, messages,
        HandleDiscoveryParts{
            window, bufferView, queue, &store,
            [this](const std::string& tag, const std::string&) { errors.push_back(tag); }}};

    // appSettings() is global, so it is reset to keep values from an earlier test out. The
    // discovery object is given the separate settings member.
    Discovery() {
        appSettings() = {};
        settings.MaxCardAddress = 54;
        // Both bracketed markers are filled in: with the ID below and no progress yet, the text
        // becomes "Loading LMID-0000000007A: 0%".
        messages.AppMsg[9] = "Loading [LM71LMRF(0)]: [ProgressPercentage]%";
        words.handle.HandleField[0] = "LMID-0000000007A";
        words.handle.HandleField[11] = "FW 1.2";
        words.handle.CardSlot[54] = "0BADCAFE";
        words.handle.SensorMode = "01";
    }
    void utility() { settings.optLiteModeNoDB = 1; }
    std::vector<std::string> frames() const { return {queue.items().begin(), queue.items().end()}; }
};

// A single tick must empty the stored row, the card and sensor fields and the panel, and return to
// idle. The true result keeps the timer going.
TEST_F(Discovery, ManagerLostHandleEmptiesTableImageAndPanelInOneTick) {
    words.handle.HandleField[0].clear(); // the link gave the handle up
    store.connectedIds = {"LMID-OLD00000000"};
    words.link.UpdateHandleConnectedFlag = kStateNoHandle;
    EXPECT_TRUE(discovery.Timer1_Timer(false));
    EXPECT_TRUE(store.connectedIds.empty());
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(words.handle.CardSlot[54], "");
    EXPECT_EQ(words.handle.SensorMode, "");
    EXPECT_EQ(words.handle.HandleField[11], "FW 1.2") << "the firmware field stays";
    EXPECT_EQ(window.clearUtilityDataCalls, 1);
    EXPECT_EQ(window.enableUIInputsCalls, std::vector<bool>{false});
    EXPECT_EQ(bufferView.resets, 1);
    EXPECT_TRUE(queue.empty());
}

// The stored ID equals the answering one, so each tick makes one Keep call and queues nothing. The
// state stays as it is, so the check repeats on the next tick.
TEST_F(Discovery, ManagerKnownHandleIsNotReadAndAskedAgainEveryTick) {
    store.connectedIds = {"LMID-0000000007A"};
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    discovery.Timer1_Timer(false);
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateHandleAnswered);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Keep", "Keep"}));
    EXPECT_TRUE(queue.empty());
}

// The stored ID differs, so one tick removes the old row, queues the whole read and moves on to
// kStateFullReadRunning.
TEST_F(Discovery, ManagerNewHandleIsPolledInFull) {
    store.connectedIds = {"LMID-OLD00000000"};
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    discovery.Timer1_Timer(false);

    EXPECT_TRUE(store.connectedIds.empty()) << "emptied before the poll";
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadRunning);
    EXPECT_EQ(bufferView.syncTimerStarts, 1);
    EXPECT_EQ(window.text("labNotics"), "Loading LMID-0000000007A: 0%");
    EXPECT_EQ(window.text("labUtility(5)"), "") << "the panel line is the utility identity's";
    const std::vector<std::string> queued = frames();
    // 17 frames come first, then one for each card slot from 0 to 54: 17 + 55 = 72.
    ASSERT_EQ(queued.size(), 72u);
    EXPECT_EQ(words.progress.PollCmdCount, 72);
    EXPECT_EQ(words.progress.PollInProgress, 1);
    // Entry 04 is asked for ahead of its turn: queued[1] to queued[4] are 00 to 03, and queued[5]
    // goes on with 05.
    EXPECT_EQ(queued[0], "T0400:<11><02>710104<03><0D><0A>");
    EXPECT_EQ(queued[1], "T0400:<11><02>710100<03><0D><0A>");
    EXPECT_EQ(queued[4], "T0400:<11><02>710103<03><0D><0A>");
    EXPECT_EQ(queued[5], "T0400:<11><02>710105<03><0D><0A>");
    EXPECT_EQ(queued[11], "T0400:<11><02>71010B<03><0D><0A>");
    EXPECT_EQ(queued[12], "T0500:<11><02>1500<03><0D><0A>");
    EXPECT_EQ(queued[13], "T0500:<11><02>8100<03><0D><0A>");
    EXPECT_EQ(queued[14], "T0500:<11><02>1900<03><0D><0A>");
    EXPECT_EQ(queued[15], "T0500:<11><02>1B00<03><0D><0A>");
    EXPECT_EQ(queued[16], "T0400:<11><02>510132<03><0D><0A>");
    EXPECT_EQ(queued[17], "T0400:<11><02>510100<03><0D><0A>");
    // The slot number is in hex: 36 is 54, at index 17 + 54 = 71.
    EXPECT_EQ(queued[71], "T0400:<11><02>510136<03><0D><0A>");
}

// A limit of 10 gives slots 0 to 10 plus the end slot 36 hex, so 17 + 11 + 1 = 29 frames. A limit
// of 60 is cut at slot 54 and gives 72, so the batch ends with the same frame either way.
TEST_F(Discovery, SlotLoopEndsWithTheBatchEndSlotWhateverMaxCardAddress) {
    const std::vector<PollFrame> small = FullPollFrames(10);
    ASSERT_EQ(small.size(), 17u + 11u + 1u);
    EXPECT_EQ(small[small.size() - 2].body, "51010A");
    EXPECT_EQ(small.back().body, "510136");
    const std::vector<PollFrame> large = FullPollFrames(60);
    EXPECT_EQ(large.size(), 72u);
    EXPECT_EQ(large.back().body, "510136");
}

// The failed check leaves the state at kStateHandleAnswered, so the next tick tries again instead
// of losing the handle.
TEST_F(Discovery, DatabaseFailureKeepsTheStateForTheNextTick) {
    store.failing = {"Keep"};
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateHandleAnswered);
    EXPECT_EQ(errors, std::vector<std::string>{"ChecktbHandleConnectedError"});
    // rfind with position 0 matches only at the start, so this checks the prefix of the returned
    // error text. The call comes after the check of errors because it runs the failing step once
    // more.
    EXPECT_EQ(discovery.ChecktbHandleConnected("x").rfind("ChecktbHandleConnectedError=", 0), 0u);
    EXPECT_TRUE(queue.empty());
}

// Each of the five ticks still asks the store, so recovery would be noticed, but only the first
// failure is logged.
TEST_F(Discovery, AnOutageIsLoggedOnceWhateverTheTicks) {
    store.outage = true;
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    for (int tick = 0; tick < 5; ++tick) {
        discovery.Timer1_Timer(false);
    }
    EXPECT_EQ(store.calls.size(), 5u);
    EXPECT_EQ(errors, std::vector<std::string>{"ChecktbHandleConnectedError"});
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateHandleAnswered);
}

TEST_F(Discovery, LossThatMetAnOutageIsCheckedAsALossOnceTheDatabaseAnswers) {
    DiscoveryMemory memory;
    // This instance also gets a DiscoveryMemory, which the test owns and can read between ticks.
    // It carries the unchecked loss over the outage.
    HandleDiscovery remembering(
        words, settings, messages,
        HandleDiscoveryParts{
            window, bufferView, queue, &store,
            [this](const std::string& tag, const std::string&) { errors.push_back(tag); },
            &memory});
    store.connectedIds = {"LMID-0000000007A"};
    words.handle.HandleField[0].clear(); // the link gave the handle up
    words.link.UpdateHandleConnectedFlag = kStateNoHandle;
    store.outage = true;
    remembering.Timer1_Timer(false);
    EXPECT_TRUE(memory.lossUnchecked);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);

    // The same handle answers again, renamed, before the database does: the link stores its ID
    // but leaves the state at 5.
    words.handle.HandleField[0] = "LMID-0000000007A";
    // The ID is back, but the remembered loss comes first: while the store is out, the state must
    // stay at kStateNoHandle.
    remembering.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);

    store.outage = false;
    // With the store answering, the postponed loss is completed: the row and the returned ID are
    // cleared and the flag is reset. The two failed ticks left only one log entry.
    remembering.Timer1_Timer(false);
    EXPECT_TRUE(store.connectedIds.empty()) << "the lost handle's row goes";
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(words.handle.HandleField[0], "") << "so the next heartbeat reports a new handle";
    EXPECT_FALSE(memory.lossUnchecked);
    EXPECT_EQ(errors.size(), 1u);
}

// Without a database and without an ID there is nothing to clear, so the tick leaves the state and
// the panel as they were.
TEST_F(Discovery, UtilityLostHandleWithoutIdWaits) {
    utility();
    words.handle.HandleField[0].clear();
    words.link.UpdateHandleConnectedFlag = kStateNoHandle;
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle);
    EXPECT_EQ(window.clearUtilityDataCalls, 0);
    EXPECT_TRUE(store.calls.empty());
}

// An ID present in the no-handle state counts as a loss first: it is cleared, so the handle must
// be announced again. The second tick then reads it in full.
TEST_F(Discovery, UtilityHandleAnsweringAgainAfterALossIsReadAgain) {
    utility();
    words.link.UpdateHandleConnectedFlag = kStateNoHandle; // its ID arrived while state 5
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(words.handle.HandleField[0], "");
    EXPECT_EQ(window.enableUIInputsCalls, std::vector<bool>{false});

    words.handle.HandleField[0] = "LMID-0000000007A"; // the heartbeat announces it again: 6
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadRunning);
    // Counted over both ticks, the loss and the new read.
    EXPECT_EQ(window.clearUtilityDataCalls, 2);
    EXPECT_EQ(queue.size(), 72u);
    EXPECT_EQ(window.text("labUtility(5)"), "Loading LMID-0000000007A: 0%");
    EXPECT_TRUE(store.calls.empty()) << "no database in the utility identity";
}

// An enabled cmdUtilityApply stands for edits not yet applied. The tick drops to idle without
// queueing a read, which would overwrite them.
TEST_F(Discovery, UtilityUnsavedEditsAreNotReadOver) {
    utility();
    window.enabled["cmdUtilityApply"] = true;
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    discovery.Timer1_Timer(false);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(window.clearUtilityDataCalls, 0);
}

TEST_F(Discovery, PollOnlyFromTheNewHandleStateAndNoticeOnlyWithAnId) {
    // None of these states may queue a frame or mark a poll as running; kStateNewHandle, set
    // further down, is the one that does.
    for (std::int16_t state : {0, 1, 2, 3, 5, 6}) {
        words.link.UpdateHandleConnectedFlag = state;
        discovery.PollHandleNow();
        EXPECT_TRUE(queue.empty());
    }
    EXPECT_EQ(words.progress.PollInProgress, 0);

    // A missing ID suppresses only the notice: the label keeps its text while the full 72 frames
    // are still queued.
    words.handle.HandleField[0].clear();
    window.texts["labNotics"] = "before";
    words.link.UpdateHandleConnectedFlag = kStateNewHandle;
    discovery.PollHandleNow();
    EXPECT_EQ(window.text("labNotics"), "before");
    EXPECT_EQ(queue.size(), 72u);
}

// The argument says that the form is closing; the false result tells the caller to stop the timer.
TEST_F(Discovery, TimerStopsWhenTheFormCloses) {
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    EXPECT_FALSE(discovery.Timer1_Timer(true));
    EXPECT_TRUE(store.calls.empty());
}

} // namespace
} // namespace lokmar
