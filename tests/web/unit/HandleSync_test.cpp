/*
 * Calls the sync's timer by hand and checks which database writes a tick makes, and how the link's
 * state word and the set-handle job's state move with them. A test puts the shared words into a
 * state, ticks, and compares the call names the recording store has collected so far, in order.
 * Sync is built on the store itself, so the outcome is there when the tick returns. DeferredSync
 * is built on a runner that holds the writes back until finishWrites, which makes the states in
 * between visible and lets the words change while a write is under way.
 */
#include "web/mirror/HandleSync.h"

#include "web/unit/WebFakes.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

struct Sync : ::testing::Test {
    LinkWords words;
    AppSettings settings;
    testing::RecordingStore store;
    std::vector<std::string> errors;
    // Declared last because it is built from the members above and its callback appends to errors;
    // members are built in this order and destroyed in reverse.
    HandleSync sync{words, settings, store,
                    [this](const std::string& tag, const std::string&) { errors.push_back(tag); }};

    Sync() {
        // Set after sync was built, as the tests do with the words and options too: the sync reads
        // them at each tick.
        settings.MaxCardAddress = 54;
        words.handle.HandleField[0] = "LMID-0000000007A";
    }
};

// With the option left off a finished read leads to Rewrite alone. The tick puts the flag back to
// idle, so the second tick finds nothing to do and the count stays at 1.
TEST_F(Sync, FinishedReadWritesTheConnectedRowOnly) {
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    sync.Timer1_Timer();
    EXPECT_EQ(store.calls, std::vector<std::string>{"Rewrite"});
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    sync.Timer1_Timer();
    EXPECT_EQ(store.calls.size(), 1u) << "once per finished read";
}

// The same read with the option on: the links come after the connected row and the card holders
// last.
TEST_F(Sync, WithTheOptionTheLinksAndCardHoldersFollow) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    sync.Timer1_Timer();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Links", "Holders"}));
}

// A failed Rewrite ends the step, so Links and Holders are not tried. The flag goes back to
// kStateFullReadDone, and that is what makes the next tick repeat the whole step.
TEST_F(Sync, AFailedRowIsWrittenAgainOnTheNextTick) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    store.failing = {"Rewrite"};
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    EXPECT_EQ(errors, std::vector<std::string>{"UpdateHandleConnectedDBError"});
    EXPECT_EQ(store.calls, std::vector<std::string>{"Rewrite"});

    store.failing.clear();
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    // The store lists a call even when it fails: one Rewrite from the first tick, then all three
    // from the second.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Rewrite", "Links", "Holders"}));
}

// Each tick of the outage tries again, but the error is logged for the first failure only. Four
// failed Rewrites and the one that succeeds make the five calls counted at the end.
TEST_F(Sync, AnOutageIsLoggedOnceAndTheReadIsStoredWhenTheDatabaseAnswers) {
    store.outage = true;
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    for (int tick = 0; tick < 4; ++tick) {
        sync.Timer1_Timer();
    }
    EXPECT_EQ(errors, std::vector<std::string>{"UpdateHandleConnectedDBError"});
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);

    store.outage = false;
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(store.calls.size(), 5u);
}

// The mark set by MarkMirrorBehind asks for a write without a finished read. It waits while a read
// runs, survives a failed write and is cleared by a stored one. The four calls are one Rewrite in
// the outage, then Rewrite, Links and Holders.
TEST_F(Sync, AMirrorLeftBehindIsWrittenAgainWhileIdleUntilStored) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    sync.MarkMirrorBehind();
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    sync.Timer1_Timer();
    EXPECT_TRUE(store.calls.empty()) << "a running read is not overtaken";

    words.link.UpdateHandleConnectedFlag = kStateIdle;
    store.outage = true;
    sync.Timer1_Timer();
    EXPECT_TRUE(sync.mirrorBehind());
    // After a failure the link word stays idle: the retry hangs on the mark, not on this flag.
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);

    store.outage = false;
    sync.Timer1_Timer();
    EXPECT_FALSE(sync.mirrorBehind());
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Rewrite", "Links", "Holders"}));
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    sync.Timer1_Timer();
    EXPECT_EQ(store.calls.size(), 4u) << "once stored, nothing more";
}

// A job's read-back also writes the handle's own row, between the connected row and the links.
// Links is written here although the option is off; Holders still depends on the option, as the
// next test shows.
TEST_F(Sync, SetHandleReadBackWritesEverythingAndFinishesTheJob) {
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    // Lets the store note the job's state at each call, since the tick has moved it on to Finished
    // by the time it returns.
    store.setHandleFlag = &words.jobs.Proc_setHandleFlag;
    sync.Timer1_Timer();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Upsert", "Links"}));
    EXPECT_EQ(store.setHandleFlagAtCall, (std::vector<int>{4, 5, 5}))
        << "4 while the connected row is written, 5 from the handle's own row on";
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_FALSE(sync.setHandleStoreResult().failed);
}

// Unlike a failed Rewrite, a failed Upsert does not end the step: Links and Holders still follow
// and the job reaches Finished. The failure is kept beside the job's state for whoever answers it.
TEST_F(Sync, AFailedSetHandleWriteIsRememberedForTheAnswer) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    store.failing = {"Upsert"};
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    store.setHandleFlag = &words.jobs.Proc_setHandleFlag;
    sync.Timer1_Timer();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished) << "the job is still answered";
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Upsert", "Links", "Holders"}));
    EXPECT_EQ(store.setHandleFlagAtCall, (std::vector<int>{4, 5, 5, 5}));
    EXPECT_TRUE(sync.setHandleStoreResult().failed);
    // rfind with position 0 is a starts-with check, so the detail after the tag may be anything.
    EXPECT_EQ(sync.setHandleStoreResult().failure.rfind("UpdateHandleDBError: ", 0), 0u);

    store.failing.clear();
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    sync.Timer1_Timer();
    EXPECT_FALSE(sync.setHandleStoreResult().failed) << "the next job starts clean";
}

// Writes that run on the database's own thread: the runner keeps them until the test ends them.
struct DeferredSync : ::testing::Test {
    LinkWords words;
    AppSettings settings;
    testing::RecordingStore store;
    std::vector<std::string> errors;
    std::vector<std::function<void()>> running;
    std::vector<MirrorWrites> given;
    HandleSync sync{words, settings,
                    [this](const MirrorWrites& writes, const HandleBuffer& image,
                           std::function<void()> handleRowStarting,
                           std::function<void(MirrorWriteOutcome)> done) {
                        given.push_back(writes);
                        // Captures by copy because writes and image are references that need not
                        // outlive the runner's return. The copy also fixes the image as it was
                        // when the step was handed over.
                        running.push_back([=, this] {
                            if (writes.handleRow) {
                                handleRowStarting();
                            }
                            done(RunMirrorWrites(store, writes, image, [] {}));
                        });
                    },
                    [this](const std::string& tag, const std::string&) { errors.push_back(tag); }};

    DeferredSync() {
        settings.MaxCardAddress = 54;
        words.handle.HandleField[0] = "LMID-0000000007A";
    }
    // Takes the queue out before running it, because an ending write may queue another and so
    // change the vector being walked. One queued that way waits for the next call.
    void finishWrites() {
        auto now = std::move(running);
        running.clear();
        for (auto& end : now) {
            end();
        }
    }
};

// With a finished read and a read-back both pending, the poll's write goes first and the job keeps
// its state. The second tick starts nothing because a write is under way; the job's step begins
// with the first tick after that write has ended.
TEST_F(DeferredSync, TheWritingStatesHoldUntilTheWritesEndAndNothingOvertakesThem) {
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateWritingRow);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::ReadBack)
        << "the job's writes wait for the poll's";
    sync.Timer1_Timer();
    EXPECT_EQ(given.size(), 1u) << "one step at a time";

    finishWrites();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    sync.Timer1_Timer();
    ASSERT_EQ(given.size(), 2u);
    EXPECT_TRUE(given[1].handleRow);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::StoringConnected);
    // The job's step rewrites the connected row too, so it holds the link word in the writing
    // state as the poll's step does.
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateWritingRow);
    finishWrites();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Rewrite", "Upsert", "Links"}));
}

// The end of a write changes the link word only if the word still says that the row is being
// written. Both outcomes are tried, because a success would otherwise set it to idle and a failure
// back to kStateFullReadDone.
TEST_F(DeferredSync, AStateTheLinkSetWhileTheRowWasWrittenIsKept) {
    for (const bool stored : {true, false}) {
        store.failing = stored ? std::set<std::string>{} : std::set<std::string>{"Rewrite"};
        words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
        sync.Timer1_Timer();
        words.link.UpdateHandleConnectedFlag = kStateNoHandle; // the handle was lost meanwhile
        finishWrites();
        EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateNoHandle) << stored;
        EXPECT_FALSE(sync.writing());
    }
}

// Job A's store is still under way when a port scan ends A (answered fail) and job B is
// accepted and reaches its own read-back: A's late outcome must neither finish B nor lend B its
// result, and B's read-back is stored by a store of its own.
TEST_F(DeferredSync, ALateStoreMovesOnlyItsOwnJob) {
    words.jobs.Proc_setHandleFlag = WebJobState::Idle;
    ASSERT_TRUE(AcceptSetHandleJob(words.jobs, {"A", "setHandle,a", "LMID-0000000007A"}));
    // These two events bring an accepted job to ReadBack, the state in which the tick stores it.
    for (WebJobEvent e : {WebJobEvent::Start, WebJobEvent::OwnLastReadAnswered}) {
        ASSERT_TRUE(MoveWebJob(words.jobs.Proc_setHandleFlag, e));
    }
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    store.failing = {"Upsert"}; // A's store fails: B must not be answered with that
    words.handle.HandleField[6] = "zone of A";
    sync.Timer1_Timer();
    ASSERT_EQ(given.size(), 1u);
    ASSERT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::StoringConnected);

    // Frees the job's state while A's writes are still queued in running.
    ResetLinkAndRequestWords(words); // a new port scan; A's timer answers it fail
    ASSERT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    ASSERT_TRUE(AcceptSetHandleJob(words.jobs, {"B", "setHandle,b", "LMID-0000000007A"}));
    // Taken after B is accepted, so the question further down is about B and not about whichever
    // store ended last.
    const SetHandleJobIdentity jobB = words.jobs.setHandleJob();
    for (WebJobEvent e : {WebJobEvent::Start, WebJobEvent::OwnLastReadAnswered}) {
        ASSERT_TRUE(MoveWebJob(words.jobs.Proc_setHandleFlag, e));
    }
    words.handle.HandleField[6] = "zone of B";
    sync.Timer1_Timer();
    EXPECT_EQ(given.size(), 1u) << "B waits for A's writes to end";

    finishWrites(); // A's outcome comes back
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::ReadBack) << "B is not moved by A";
    EXPECT_EQ(sync.setHandleStoreFailure(jobB), "") << "A's failure is not B's";

    // Cleared only now because the store works inside finishWrites, not at the tick. Clearing it
    // earlier would let A's Upsert succeed, and there would be no failure to keep away from B.
    store.failing.clear();
    sync.Timer1_Timer();
    ASSERT_EQ(given.size(), 2u) << "B's read-back gets a store of its own";
    EXPECT_TRUE(given[1].handleRow);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::StoringConnected);
    finishWrites();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_EQ(store.lastRewrite.HandleField[6], "zone of B");
    EXPECT_EQ(sync.setHandleStoreFailure(jobB), "");
    EXPECT_EQ(store.calls, (std::vector<std::string>{"Rewrite", "Upsert", "Links", "Rewrite",
                                                     "Upsert", "Links"}));
}

// Without a database the states move as after a successful write, but the store is never called.
TEST_F(Sync, UtilityIdentityOnlyMovesTheWords) {
    settings.optLiteModeNoDB = 1;
    words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    // A finishing job sets the link word to idle here even from a running read.
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    sync.Timer1_Timer();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_TRUE(store.calls.empty());
}

} // namespace
} // namespace lokmar
