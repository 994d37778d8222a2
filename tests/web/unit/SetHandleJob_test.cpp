/*
 * Drives SetHandleJob against in-memory words, a command queue and a clock the test moves, and
 * compares the frame bodies queued, the state left in words.jobs, and the recorded answers and log
 * lines. A test either calls start, which hands a request straight to StartsetHandle, or accept,
 * which leaves it in the shared words for Timer2_Timer to take up. After that the test plays the
 * other parties: it writes the next state into Proc_setHandleFlag, or disturbs the link, and ticks
 * the timer again. The timer returning false means that the job has ended and its row has been
 * answered.
 */
#include "web/SetHandleJob.h"

#include "core/ByteText.h"
#include "core/ManualClock.h"

#include <gtest/gtest.h>

#include <map>

namespace lokmar {
namespace {

// A steady clock the test moves, with the wall clock of a fixed Saturday morning.
struct JobClock final : Clock {
    // Stands still unless a test adds to it, so a stall arises only where a test makes one.
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::time_point steadyNow() const override { return now; }
    LocalDateTime localNow() const override { return testing::SaturdayMorning(); }
};

const std::string kId = "TRA-1";
// The first three fields with the comma after them, so what a test appends begins at field 3. Nine
// more commas make ten empty fields, 3 to 12, which reaches the 13 a request needs; eight commas
// stop at 12.
const std::string kHead = "setHandle,pw,LMID-1,";

// The job with its parts, recording what it answers.
struct JobRig {
    LinkWords words;
    AppSettings settings;
    ModelTable models;
    CommandQueue queue;
    JobClock clock;
    // Read through a lambda whenever the job asks, as is storeFailure, so a test can change either
    // between two ticks.
    bool earlierSequence = false;
    // Empty means that the read-back was stored; a text here makes a Finished job answer fail and
    // is repeated in its log line.
    std::string storeFailure;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> logged;
    int cleanUps = 0;
    // Declared after the members it is built on, because members are initialised in order of
    // declaration. The job works on these same objects, so later changes to words or settings
    // reach it. The lambdas hold this, so a rig must not be copied or moved.
    SetHandleJob job{
        words, settings,
        SetHandleJobParts{queue, models, clock, [this] { return earlierSequence; },
                          [this] { return storeFailure; },
                          [this](const std::string& id, const std::string& text) {
                              answers.emplace_back(id, text);
                              return true;
                          },
                          [this] { ++cleanUps; }, [](const std::string&) {},
                          [this](const std::string& message) { logged.push_back(message); }}};

    // The handle is connected as LMID-1, the one kHead names, and its slots hold FFFFFFFF, the
    // value of an empty slot. "009" leaves the administrator-card option off; tests that need it
    // put "019" there.
    JobRig() {
        settings.MaxCardAddress = 54;
        settings.optCmdResponseTime1 = "100";
        words.link.HandleConnectionFlag = 1;
        words.handle.HandleField[0] = "LMID-1";
        words.handle.HandleField[1] = "009";
        words.handle.SensorDetection = "00";
        for (auto& slot : words.handle.CardSlot) {
            slot = "FFFFFFFF";
        }
    }

    // The bodies queued, in order.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const std::string& item : queue.items()) {
            // The body lies between the first <02> and the last <03>, each four characters as
            // text. Looking for the end mark from the back keeps a <03> inside a body from cutting
            // it short.
            const std::size_t from = item.find("<02>") + 4;
            out.push_back(CMixXXtoString(item.substr(from, item.rfind("<03>") - from)));
        }
        return out;
    }
    // Leaves the request as accepted without calling the job, so the next tick has to go through
    // the wait for an earlier sequence and the comparison of handles. The third value is the
    // handle the request was checked against.
    void accept(const std::string& request, const std::string& id = kId) {
        words.jobs.Proc_setHandleFlag = WebJobState::Accepted;
        words.jobs.Proc_setHandleRequest = {id, request, "LMID-1"};
    }
    // The job taken up at once, as its timer does on the handle it was checked against.
    void start(const std::string& request) {
        words.jobs.Proc_setHandleFlag = WebJobState::Accepted;
        job.StartsetHandle({kId, request, "LMID-1"});
    }
};

// googletest builds a new Job for each test, so words, queue, answers and log start afresh.
struct Job : JobRig, ::testing::Test {};

// Empty text fields queue nothing, but the stamp (08) and the summary (0A) are still written. A
// write is followed by the read of the same item: 610908 by 710108, 410503 by 510103. Texts are
// filled up to 16 characters, so "00,01" carries eleven blanks.
TEST_F(Job, EmptyJobWritesStampSummaryAndEmptiesWhatHoldsACard) {
    words.handle.CardSlot[3] = "0BADCAFE";
    words.handle.CardSlot[51] = "00000001";
    start(kHead + ",,,,,,,,,");
    std::vector<std::string> expected{"61090820"
                                      "26/12/05 09:07",
                                      "710108",
                                      "61090A00,01           ",
                                      "71010A",
                                      "41050"
                                      "3FFFFFFFF",
                                      "510103"};
    // Slots 50 to 54 are read back whether written or not. Slot numbers travel in hexadecimal, 50
    // as 32 and 54 as 36, which "3" followed by slot - 48 yields for 48 to 57. Slot 51 is written
    // because it holds a card, slot 54 although it is already empty.
    for (int slot = 50; slot <= 54; ++slot) {
        const std::string ss = "3" + std::to_string(slot - 48);
        if (slot == 51 || slot == 54) {
            expected.push_back("4105" + ss + "FFFFFFFF");
        }
        expected.push_back("5101" + ss);
    }
    EXPECT_EQ(bodies(), expected);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Queued);
    EXPECT_EQ(words.handle.CardSlot[3], "") << "a slot being written is unknown until read back";
    EXPECT_EQ(words.handle.CardSlot[4], "FFFFFFFF");
}

// Door code "00" gives 170101, where "01" gives 170100 in the next test, and the 1104 frame
// carries ModelParameter2[9]. The summary reads 10,00 here; with "009" in HandleField[1] it is
// 00,01 for an empty door code as well as for "01".
TEST_F(Job, FieldsDoorSensorAndAdministratorMode) {
    models.ModelParameter2[9] = "01020304";
    models.ModelParameter3[9] = "0B";
    words.handle.HandleField[1] = "019"; // administrator-card option present
    words.handle.CardSlot[0] = "11111111";
    start(kHead + "Zone 1,Rack 7,front,new pass,00,,,,,,11111111,,22222222");
    const std::vector<std::string> all = bodies();
    // The first 16 bodies end with the read of slot 0. That makes all[16] the write of slot 1,
    // all[17] its read and all[18] the write of slot 2.
    const std::vector<std::string> head(all.begin(), all.begin() + 16);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "610906Zone 1          ", "710106", "610907Rack 7          ", "710107",
                        "610905front           ", "710105",
                        "610908"
                        "2026/12/05 09:07",
                        "710108", "170101", "1900", "110401020304", "1A02000A", "1B00",
                        "61090A10,00           ", "71010A", "510100"}))
        << "a password with a blank is not written; the same card is only read back";
    EXPECT_EQ(all[16], "41050"
                       "1FFFFFFFF")
        << "an empty card field empties its slot";
    EXPECT_EQ(all[18], "41050"
                       "222222222");
    EXPECT_EQ(all.back(), "510136");
}

// Four characters are too few for the 1104 frame, and the 1A02 and 1B00 frames are left out with
// it: the summary follows 1900 directly. The compared range starts at 2 to pass over the stamp and
// its read.
TEST_F(Job, WithoutAnEightCharacterParameterNoMotorFrame) {
    models.ModelParameter1[9] = "0102";
    start(kHead + ",,,,01,,,,,");
    const std::vector<std::string> all = bodies();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.begin() + 6),
              (std::vector<std::string>{"170100", "1900", "61090A00,01           ", "71010A"}));
}

// With MaxCardAddress 49 the body before the last is 510131, the read of slot 49. Slots 50 to 53
// are therefore passed over, and slot 54 is read without being written.
TEST_F(Job, EndsWithTheReadOfSlot54WhateverMaxCardAddress) {
    settings.MaxCardAddress = 49;
    start(kHead + ",,,,,,,,,");
    EXPECT_EQ(bodies().back(), "510136");
    EXPECT_EQ(bodies()[bodies().size() - 2], "510131");
}

// Takes one job from Accepted back to Idle. One tick queues the frames; after that the job only
// watches the state, which others move on. Answering also empties the request in hand and runs the
// clean-up once.
TEST_F(Job, RunsToTheStoredReadBackAndAnswers) {
    accept(kHead + "Zone 1,,,,,,,,,");
    earlierSequence = true; // a poll queued before still waits for its slot-54 reply
    EXPECT_TRUE(job.Timer2_Timer(false));
    EXPECT_TRUE(queue.empty());
    earlierSequence = false;
    EXPECT_TRUE(job.Timer2_Timer(false));
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Queued);
    EXPECT_FALSE(queue.empty());
    for (WebJobState state :
         {WebJobState::ReadBack, WebJobState::StoringConnected, WebJobState::StoringHandle}) {
        words.jobs.Proc_setHandleFlag = state; // the reply parser, then the synchronisation
        EXPECT_TRUE(job.Timer2_Timer(false));
    }
    words.jobs.Proc_setHandleFlag = WebJobState::Finished;
    EXPECT_FALSE(job.Timer2_Timer(false)) << "the timer stops once answered";
    EXPECT_EQ(answers,
              (std::vector<std::pair<std::string, std::string>>{{kId, "setHandle_success"}}));
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    EXPECT_EQ(words.jobs.Proc_setHandleRequest, WebRequestInHand{});
    EXPECT_EQ(cleanUps, 1);
}

// Each case disturbs a job whose frames are queued and demands the same ending: one fail answer,
// Idle, an empty queue and one log line with the reason. Finished alone does not earn success,
// since the connection and the result of storing are still looked at.
TEST_F(Job, FailureAnswers) {
    struct Case {
        const char* name;
        std::function<void(JobRig&)> during; // applied while the frames are under way
        const char* logged;                  // why, as the error log reads it
    };
    const Case cases[] = {
        {"handle lost", [](JobRig& t) { t.words.link.HandleConnectionFlag = 0; },
         "the handle was lost while the job's frames were under way"},
        {"handle lost while storing",
         [](JobRig& t) {
             t.words.link.HandleConnectionFlag = 0;
             t.words.jobs.Proc_setHandleFlag = WebJobState::Finished;
         },
         "the handle was lost before its read-back was stored"},
        {"store failed",
         [](JobRig& t) {
             t.storeFailure = "UpdateHandleDBError: no such row";
             t.words.jobs.Proc_setHandleFlag = WebJobState::Finished;
         },
         "the read-back could not be stored: UpdateHandleDBError: no such row"},
        {"stalled",
         [](JobRig& t) { t.clock.now += SetHandleJob::kStallTimeout + std::chrono::seconds(1); },
         "nothing moved for 60 s in state 2"},
        {"reset by a port scan",
         [](JobRig& t) {
             // The words lose the request here, yet kId is still answered below, so the job has to
             // keep its own copy of the row it owes an answer.
             t.words.jobs.Proc_setHandleFlag = WebJobState::Idle;
             t.words.jobs.Proc_setHandleRequest = {};
         },
         "the link was started again under it"},
        {"another handle took the port",
         [](JobRig& t) {
             t.words.handle.HandleField[0] = "LMID-2";
             t.queue.withdrawRunsNotFor("LMID-2"); // as the link does before its next write
         },
         "its frames were withdrawn: another handle (LMID-2) is on the link"},
    };
    for (const Case& c : cases) {
        JobRig t;
        t.accept(kHead + ",,,,,,,,,");
        EXPECT_TRUE(t.job.Timer2_Timer(false));
        EXPECT_TRUE(t.job.Timer2_Timer(false)) << c.name;
        c.during(t);
        bool running = true;
        // The job may take up to three ticks to notice; what counts is that it ends, not on which
        // tick. Ticking stops at the first false, so a second answer cannot come from a finished
        // job.
        for (int tick = 0; tick < 3 && running; ++tick) {
            running = t.job.Timer2_Timer(false);
        }
        EXPECT_FALSE(running) << c.name;
        EXPECT_EQ(t.answers,
                  (std::vector<std::pair<std::string, std::string>>{{kId, "setHandle_fail"}}))
            << c.name;
        EXPECT_EQ(t.words.jobs.Proc_setHandleFlag, WebJobState::Idle) << c.name;
        EXPECT_TRUE(t.queue.empty()) << c.name << ": none of its frames may still go out";
        ASSERT_EQ(t.logged.size(), 1u) << c.name;
        EXPECT_NE(t.logged[0].find("setHandle " + kId + " answered fail: " + c.logged),
                  std::string::npos)
            << c.name << ": " << t.logged[0];
    }
}

// A port scan while the job still waits for an earlier sequence leaves no row unanswered: the
// job is answered fail once the link holds no handle, and nothing is queued.
TEST_F(Job, APortScanUnderAWaitingJobAnswersItFail) {
    accept(kHead + "Zone 1,,,,,,,,,");
    earlierSequence = true;
    EXPECT_TRUE(job.Timer2_Timer(false)) << "waiting for the earlier sequence";
    // No frame is queued yet, so the job has none to lose. It fails when it would start, and the
    // log gives the missing handle as the reason.
    ResetLinkAndRequestWords(words);
    earlierSequence = false;
    bool running = true;
    for (int tick = 0; tick < 3 && running; ++tick) {
        running = job.Timer2_Timer(false);
    }
    EXPECT_FALSE(running);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::string>>{{kId, "setHandle_fail"}}));
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("no handle answers on the link"), std::string::npos) << logged[0];
}

// A job checked against one handle is not started on another: it fails before a frame is queued.
TEST_F(Job, AJobIsStartedOnlyOnTheHandleItWasCheckedAgainst) {
    accept(kHead + "Zone 1,,,,,,,,,");
    words.handle.HandleField[0] = "LMID-2";
    EXPECT_FALSE(job.Timer2_Timer(false));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(answers.at(0).second, "setHandle_fail");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("the request was checked against handle LMID-1, the link now holds "
                             "LMID-2"),
              std::string::npos)
        << logged[0];
}

// The user cards fill the slots in order, as many as the request carries, up to MaxCardAddress:
// a 51st card goes to slot 50, over the administrator card; cards past MaxCardAddress are not
// written.
TEST_F(Job, UserCardsFillTheSlotsUpToMaxCardAddress) {
    settings.MaxCardAddress = 52;
    words.handle.HandleField[1] = "019"; // administrator-card option present
    std::string cards;
    // Each card ends in its own index as two hexadecimal digits, the same digits its slot has in a
    // frame: card 50 is C0000032 and slot 50 is 32. Slots 0 to 52 take 53 of the 55 cards, which
    // leaves cards 53 and 54 without a place.
    for (int card = 0; card < 55; ++card) {
        cards += ",C00000" + std::string(1, "0123456789ABCDEF"[card / 16]) +
                 "0123456789ABCDEF"[card % 16];
    }
    // The five commas put AAAA0000 into field 8, the administrator card of slot 50, and the user
    // cards begin at field 13.
    start(kHead + ",,,,,AAAA0000,,,," + cards);
    const std::vector<std::string> all = bodies();
    const auto has = [&](const std::string& body) {
        return std::find(all.begin(), all.end(), body) != all.end();
    };
    EXPECT_TRUE(has("410531C0000031"));
    EXPECT_TRUE(has("410532C0000032")) << "the 51st user card";
    EXPECT_TRUE(has("410534C0000034")) << "the card of slot MaxCardAddress";
    EXPECT_FALSE(has("410535C0000035")) << "past MaxCardAddress";
    EXPECT_FALSE(has("410532AAAA0000"));
    EXPECT_EQ(all.back(), "510136");
}

TEST_F(Job, AShortJobIsAnsweredFailAndQueuesNothing) {
    accept(kHead + ",,,,,,,,"); // 12 request fields: one administrator card missing
    EXPECT_FALSE(job.Timer2_Timer(false));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(answers.at(0).second, "setHandle_fail");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("the request holds 12 fields, 13 are needed"), std::string::npos)
        << logged[0];
}

// The row to answer travels beside the request: whatever its id holds, that id is answered, and a
// value of the request that cannot travel in a frame fails the job before any frame is queued.
TEST_F(Job, AnswersItsOwnRowAndQueuesAllOrNothing) {
    struct Case {
        const char* name;
        std::string request;
        const char* answer;
    };
    const Case cases[] = {
        {"control byte in a text", kHead + "Zone\x03,,,,,,,,,", "setHandle_fail"},
        {"framing bytes as a card", kHead + ",,,,,FF<03><0D><0A><11><02>9200,,,,",
         "setHandle_fail"},
        {"sound request", kHead + "Zone 1,,,,,,,,,", "setHandle_success"},
    };
    for (const Case& c : cases) {
        JobRig t;
        t.words.handle.HandleField[1] = "019"; // administrator cards are written
        // The comma in this id would split it if the id were carried inside the comma-separated
        // request; kept apart, it must come back unchanged.
        t.accept(c.request, "VICTIM-1,x");
        const bool sound = std::string(c.answer) == "setHandle_success";
        EXPECT_EQ(t.job.Timer2_Timer(false), sound) << c.name << ": a refused job ends at once";
        EXPECT_EQ(t.queue.empty(), !sound) << c.name;
        if (sound) {
            t.words.jobs.Proc_setHandleFlag = WebJobState::Finished;
            t.job.Timer2_Timer(false);
        }
        EXPECT_EQ(t.answers,
                  (std::vector<std::pair<std::string, std::string>>{{"VICTIM-1,x", c.answer}}))
            << c.name;
        EXPECT_EQ(t.logged.size(), sound ? 0u : 1u) << c.name;
    }
}

} // namespace
} // namespace lokmar
