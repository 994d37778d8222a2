/*
 * Runs FieldEngine against a fixed clock and a host that records calls, then looks at what each
 * operation leaves behind: frame texts in the queue, connection state, progress counters and
 * messages. The engine works on objects owned by the fixture, so a test prepares them directly,
 * makes one call and compares them. WebReads is tested with its own job flags and queue, and the
 * view buttons as functions that return the next state.
 */
#include "link/fieldengine/FieldEngine.h"

#include "ReadImage.h"
#include "core/Ini.h"
#include "link/fieldengine/DebugView.h"
#include "link/fieldengine/WebReads.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lokmar {
namespace {

// The frozen local time makes the generated identifiers constant, which is why a full frame with
// the handle id can be compared below.
struct FixedClock : Clock {
    LocalDateTime now{2026, 12, 15, 12, 34, 56, 780, 2};
    std::chrono::steady_clock::time_point steadyNow() const override { return {}; }
    LocalDateTime localNow() const override { return now; }
};

// Stands in for the user interface: calls are counted or stored, so a test can prove that
// something happened once or not at all.
struct RecordingHost : FieldEngineHost {
    int resets = 0;
    int syncTimerStarts = 0;
    std::string progress;
    std::vector<std::string> messages;
    void LoadDLX4StandaloneHandleCfg() override { ++resets; }
    void EnableSyncTimer() override { ++syncTimerStarts; }
    void SetInitialProgress(const std::string& caption) override { progress = caption; }
    void ShowMessage(const std::string& message) override { messages.push_back(message); }
};

// The engine works on the members declared above it, so they must stay before it: members are
// initialised in the order of declaration. The name queue refers to the items inside commands and
// therefore shows the current content after each call.
struct EngineFixture : ::testing::Test {
    LinkWords words;
    AppSettings& settings = appSettings();
    ModelTable models;
    RecordingHost host;
    FixedClock clock;
    CommandQueue commands; // List2
    FieldEngine engine{words, settings, models, commands, host, clock};
    const std::deque<std::string>& queue = commands.items();

    // Settings are one object shared by the whole process. Resetting them before and after a test
    // keeps a changed slot limit from reaching the next one.
    void SetUp() override { settings = {}; }
    void TearDown() override { settings = {}; }
};

TEST_F(EngineFixture, FactoryInitialisationCountsItsFramesAndStartsTheFullReadState) {
    settings.MaxCardAddress = 54;
    // Model 1 needs this value for the motor frame without sensor; a parameter that is too short
    // drops that frame and the count would not reach 139.
    models.ModelParameter2[1] = "1E0A000A";
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    InitPanel panel;
    EXPECT_TRUE(engine.DoResetManufactoryDefault(panel, "1) Standard"));
    ASSERT_EQ(queue.size(), 139u);
    // A queued line holds the waiting time, T0400 or T0500, then the frame with its control bytes
    // written as hex in angle brackets.
    EXPECT_EQ(queue.front(), "T0400:<11><02>610900LMID-03FC5F1E240<03><0D><0A>");
    EXPECT_EQ(queue.back(), "T0400:<11><02>510136<03><0D><0A>");
    EXPECT_EQ(words.progress.ApplyCmdCount, 139);
    EXPECT_EQ(words.progress.ApplyInProgress, 1);
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadRunning);
    EXPECT_EQ(words.panel.ModelIndex, 1);
    EXPECT_EQ(host.syncTimerStarts, 1);
    EXPECT_EQ(host.resets, 1);
    EXPECT_EQ(host.progress, "0%");
}

TEST_F(EngineFixture, FactoryInitialisationLeavesABusyStateAlone) {
    words.link.UpdateHandleConnectedFlag = kStateHandleAnswered;
    InitPanel panel;
    // The frames are queued although the handle is busy, but the state is kept and the sync timer
    // is not started. Entry C is beyond the last model, so the index becomes 1.
    EXPECT_TRUE(engine.DoResetManufactoryDefault(panel, "C) Twelve"));
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateHandleAnswered);
    EXPECT_EQ(host.syncTimerStarts, 0);
    EXPECT_EQ(words.panel.ModelIndex, 1);
    EXPECT_EQ(queue.back(), "T0400:<11><02>510136<03><0D><0A>");
}

TEST_F(EngineFixture, AValueThatCannotTravelRefusesTheWholeInitialisation) {
    struct Case {
        const char* what;
        std::string entry;
        std::string timeout; // txtPar(8)
        std::string mode;    // txtPar(9), sent with administrator option "1"
    };
    // The bad bytes lie on both sides of the accepted range: a tab below 0x20, and 0x7F and 0x80
    // just above 0x7E.
    const Case cases[] = {
        {"model name", "1) Bad\tname", "0A", "01"},
        {"typed timeout", "1) Standard", "0\x7F", "01"},
        {"typed mode", "A) Panel", "0A", "0\x80"},
    };
    for (const Case& c : cases) {
        words = {};
        words.link.UpdateHandleConnectedFlag = kStateIdle;
        // 7 is neither the default nor a model of these entries, so an index stored too early
        // would show.
        words.panel.ModelIndex = 7;
        // Assignment resets the recorder in place; the engine keeps talking to the same object.
        host = {};
        InitPanel panel;
        panel.pair(PanelOption::AdminOption).selected = 1;
        panel.txtPar[8] = c.timeout;
        panel.txtPar[9] = c.mode;
        // The refusal must come before anything is changed. Frames of the valid part, a moved
        // state or a started timer would leave an initialisation half begun.
        EXPECT_FALSE(engine.DoResetManufactoryDefault(panel, c.entry)) << c.what;
        EXPECT_TRUE(queue.empty()) << c.what;
        EXPECT_EQ(words.progress.ApplyInProgress, 0) << c.what;
        EXPECT_EQ(words.progress.ApplyCmdCount, 0) << c.what;
        EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle) << c.what;
        EXPECT_EQ(words.panel.ModelIndex, 7) << c.what;
        EXPECT_EQ(host.syncTimerStarts, 0) << c.what;
        EXPECT_EQ(host.resets, 0) << c.what;
        EXPECT_EQ(host.progress, "") << c.what;
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        EXPECT_NE(host.messages[0].find("only bytes 0x20-0x7E"), std::string::npos) << c.what;
    }
}

TEST_F(EngineFixture, ReadAllHandleFieldsRefusesABusyStateAndReadsBufferOnlyWithoutMovingIt) {
    words.link.UpdateHandleConnectedFlag = kStateWritingRow;
    engine.ReadAndUpdateDb(true);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Not now! UpdateHandleConnectedFlag=3"});

    // This form is allowed in a busy state because it leaves the state alone: it returns the one
    // it found, queues just the 15 field and status reads and does not call the host.
    EXPECT_EQ(engine.ReadAllHandleFields(0, true, false), kStateWritingRow);
    ASSERT_EQ(queue.size(), 15u);
    EXPECT_EQ(queue[11], "T0500:<11><02>1500<03><0D><0A>");
    EXPECT_EQ(host.resets, 0);

    commands.clear();
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    EXPECT_EQ(engine.ReadAllHandleFields(0, false, true), kStateFullReadRunning);
    EXPECT_EQ(queue.size(), 15u + 50 + 1); // MaxCardAddress 49, then slot 54
    EXPECT_EQ(queue.back(), "T0400:<11><02>510136<03><0D><0A>");
}

TEST_F(EngineFixture, FieldWritesUseTheAdministratorTimeoutOfTheHandlesModel) {
    words.handle = FullyReadImage();
    words.handle.HandleField[1] = "11:";
    // The ':' in field 01 selects model 10, so its third parameter follows the mode 01 in the
    // frame instead of a fixed timeout.
    models.ModelParameter3[10] = "0000001E";
    engine.DoWriteField(15, false, "enable");
    EXPECT_EQ(queue.front(), "T0400:<11><02>1A02010000001E<03><0D><0A>");
    commands.clear();
    engine.DoReadField(17);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(host.messages.back(), "write only");
    engine.WriteAll();
    EXPECT_EQ(queue.size(), 22u + 6 + 2 * 50); // MaxCardAddress 49
}

TEST_F(EngineFixture, WriteAllOfAnImageNeverReadShowsAMessageAndQueuesNothing) {
    engine.WriteAll();
    EXPECT_TRUE(queue.empty());
    ASSERT_EQ(host.messages.size(), 1u);
}

TEST_F(EngineFixture, LoadInitialParStoresModelIndexAndTheFreshParameters) {
    test::TempFolder folder;
    const std::string path = folder.file("Setting.ini");
    // BParameter2 is left out on purpose: a missing key must come back as "0". The letter B stands
    // for model 11.
    std::ofstream(path) << "[AppModel]\nBParameter1=1\nBParameter3=0000000B\n"
                        << "[Application]\noptFactoryCfgPassword8=11112222\n";
    InitPanel panel;
    engine.LoadInitialPar(panel, "B) Eleven", path);
    EXPECT_EQ(words.panel.ModelIndex, 11);
    EXPECT_EQ(models.ModelParameter1[11], "1");
    EXPECT_EQ(models.ModelParameter2[11], "0");
    EXPECT_EQ(models.ModelParameter3[11], "0000000B");

    // The eight-digit code comes from the file, while the twelve-digit one has no key there and
    // takes its built-in default.
    const FactoryCodes codes = LoadFactoryCodes(path);
    EXPECT_EQ(codes.password8, "11112222");
    EXPECT_EQ(codes.password12, "731590731590");
}

TEST(WebReads, ReadsQueueWithTheSecondWaitingTimeOrAnswerAtOnce) {
    // No fixture resets the shared settings for this test, so it does so itself.
    appSettings() = {};
    WebRequestJobs jobs;
    CommandQueue commands;
    int timerStarts = 0;
    WebReads reads(jobs, appSettings(), commands, [&] { ++timerStarts; });
    jobs.Proc_getPresentedCardFlag = WebJobState::Accepted;
    // With 1 the read is queued and the job stays accepted, since its answer is still to come.
    // With 0, as below, nothing is queued and the job is finished at once.
    reads.ReadPresentedCard(1);
    EXPECT_EQ(commands.items(), std::deque<std::string>{"T0500:<11><02>8100<03><0D><0A>"});
    EXPECT_EQ(jobs.Proc_getPresentedCardFlag, WebJobState::Accepted);
    reads.ReadSensorMode(0);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(jobs.Proc_getSensorModeFlag, WebJobState::Finished);
    reads.ReadSensorMode(1);
    EXPECT_EQ(commands.items().back(), "T0500:<11><02>1500<03><0D><0A>");
}

TEST(WebReads, RequestSetHandleNeverReplacesTheJobInHand) {
    WebRequestJobs jobs;
    CommandQueue commands;
    int timerStarts = 0;
    WebReads reads(jobs, appSettings(), commands, [&] { ++timerStarts; });
    const WebRequestInHand first{"17", "setHandle,first"};
    EXPECT_TRUE(reads.RequestSetHandle(1, first));
    EXPECT_EQ(jobs.Proc_setHandleFlag, WebJobState::Accepted);
    EXPECT_EQ(jobs.Proc_setHandleRequest, first);
    EXPECT_EQ(timerStarts, 1);
    // A job in hand is protected: the second request returns false, and the stored request, the
    // flag and the timer count stay as they were.
    EXPECT_FALSE(reads.RequestSetHandle(1, {"18", "setHandle,second"}));
    EXPECT_EQ(jobs.Proc_setHandleRequest, first);
    EXPECT_EQ(jobs.Proc_setHandleFlag, WebJobState::Accepted);
    EXPECT_EQ(timerStarts, 1);
    jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    // An argument of 0 ends the job even from the read-back step and queues no frame.
    EXPECT_TRUE(reads.RequestSetHandle(0, {"ignored", ""}));
    EXPECT_EQ(jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_TRUE(commands.empty());
}

TEST(DebugView, NoSequenceOfViewButtonsHidesBothAreas) {
    BodyViews views;
    views = cmdServiceView_Click(views).views;
    EXPECT_EQ(views, (BodyViews{true, false}));
    const ViewStep serviceView = Command4_Click(views, 0);
    // The buttons take the current views and return new ones, so the same starting state can be
    // used for several checks.
    EXPECT_EQ(serviceView.views, (BodyViews{false, true}));
    EXPECT_TRUE(serviceView.resetWindowSize);
    EXPECT_EQ(Command4_Click(views, 1).views, (BodyViews{true, false}));
    // Index 1 switches the debug frame on and leaves the utility panel as it was; index 7 is
    // unknown and changes nothing.
    EXPECT_EQ(Command4_Click(BodyViews{false, true}, 1).views, (BodyViews{true, true}));
    EXPECT_EQ(Command4_Click(views, 7).views, views);
    EXPECT_EQ(cmdUtilityView_Click(views).views, (BodyViews{false, true}));

    // Every state reachable from the start shows at least one area.
    std::vector<BodyViews> reached{BodyViews{}};
    // Walks the reachable states while the list grows, so it goes by index: push_back may move the
    // elements and would invalidate iterators. Two flags allow at most four states and known ones
    // are not added again, so the loop ends.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        for (const ViewStep& step :
             {cmdServiceView_Click(reached[i]), cmdUtilityView_Click(reached[i]),
              Command4_Click(reached[i], 0), Command4_Click(reached[i], 1)}) {
            EXPECT_TRUE(step.views.debugFrame || step.views.utilityPanel);
            if (std::find(reached.begin(), reached.end(), step.views) == reached.end()) {
                reached.push_back(step.views);
            }
        }
    }
}

} // namespace
} // namespace lokmar
