// The factory initialisation end to end: the field engine queues, the link timer sends over a
// pseudo-terminal to the simulated handle, and the reply parser files the read-backs.

#include "link/engine/LinkFakes.h"
#include "link/engine/LinkTimer.h"
#include "link/engine/ReplyParser.h"
#include "link/fieldengine/FieldEngine.h"
#include "link/fieldengine/ModelDefaults.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace lokmar {
namespace {

using namespace std::chrono_literals;

// Steady time is real, because the link has to wait for a simulated handle that answers in its own
// time. Local time is fixed, so the date written to field 8 can be compared as exact text.
struct InitClock : Clock {
    std::chrono::steady_clock::time_point steadyNow() const override {
        return std::chrono::steady_clock::now();
    }
    LocalDateTime localNow() const override { return {2026, 12, 15, 12, 34, 56, 780, 2}; }
};

// Stands in for the surrounding application. Any message the engine wants to show fails the test
// at once, with the message as the reason, while starts of the sync timer are counted for a later
// check.
struct NoHost : FieldEngineHost {
    int syncTimerStarts = 0;
    void LoadDLX4StandaloneHandleCfg() override {}
    void EnableSyncTimer() override { ++syncTimerStarts; }
    void SetInitialProgress(const std::string&) override {}
    void ShowMessage(const std::string& message) override { ADD_FAILURE() << message; }
};

// A handle that has been in use: configured fields and cards in every slot.
sim::HandleState UsedHandle() {
    // The values differ from the factory ones, so a field or slot that the sequence missed would
    // still show its old content at the end.
    sim::HandleState state;
    state.setField(0, "LMID-0001A2B3C4D");
    state.setField(1, "113");
    state.setField(4, "Old name");
    state.setField(9, "12345678");
    // The slot number is written in decimal, so slot 50 holds "C0DE0050". With two digits that
    // makes eight characters, and the ninth place in the buffer is for the terminating zero.
    for (int slot = 0; slot < sim::HandleSlotCount; ++slot) {
        char card[9];
        std::snprintf(card, sizeof card, "C0DE00%02d", slot);
        state.slots[slot] = card;
    }
    state.sensorDetection = "00";
    return state;
}

// Wires the real engine, queue, timer and parser to the simulated handle. The engine is built on
// the global appSettings(), the timer and parser on linkSettings_, so a setting that both sides
// need must be written to both. The global settings are cleared before and after each test to keep
// one test from affecting the next.
class FactoryInitialisationOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        appSettings() = {};
        appSettings().optCmdResponseTime1 = "40";
        appSettings().optLiteModeNoDB = 1;
        linkSettings_.optCmdResponseTime1 = "40";
        linkSettings_.optLiteModeNoDB = 1;
        models_.ModelName[1] = "TK-Standard";
        models_.ModelParameter2[1] = "1E0A000A";
        handle_.start();
        // The port number must match the 3 given to handle_, which is started before the port is
        // opened.
        port_.setCommPort(3);
        port_.setPortOpen(true);
        words_.link.UpdateHandleConnectedFlag = kStateIdle;
    }
    void TearDown() override { appSettings() = {}; }

    void UseMaxCardAddress(int max) {
        appSettings().MaxCardAddress = max;
        linkSettings_.MaxCardAddress = max;
    }

    // Ticks the link timer at its own pace until the sequence has ended or the time is up.
    void RunLinkUntilSequenceEnds(std::chrono::seconds limit) {
        // The deadline keeps a stalled link from hanging the run. Running out of time reports
        // nothing here; the checks after the call have to catch the unfinished sequence.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Both conditions are needed: an empty queue alone does not end the loop while the
        // sequence is still marked as in progress, because the last reply may be outstanding.
        while (std::chrono::steady_clock::now() < deadline &&
               (words_.progress.ApplyInProgress == 1 || !queue_.empty())) {
            const LinkTimer::Tick tick = timer_.Timer2_Timer();
            ASSERT_TRUE(tick.timerEnabled);
            std::this_thread::sleep_for(std::chrono::milliseconds(tick.nextIntervalMs));
        }
    }

    // Command bodies the handle received, a resend counted once.
    std::vector<std::string> ReceivedBodies() const {
        std::vector<std::string> bodies;
        for (const sim::ReceivedFrame& frame : handle_.received()) {
            const std::string& bytes = frame.bytes;
            // Cuts the two start bytes and the three end bytes. The 11 bytes of a field 0 read
            // leave the six characters "710100".
            std::string body = bytes.substr(2, bytes.size() - 5);
            // Only neighbours are compared, so the same command sent again after a different one
            // still counts as a new body.
            if (bodies.empty() || bodies.back() != body) {
                bodies.push_back(std::move(body));
            }
        }
        return bodies;
    }

    // Members are built in this order, and later ones take references to earlier ones: the handle
    // needs the folder, the parser needs progress_, and the timer needs both parser_ and
    // progress_. Keep the order when adding a member.
    test::TempFolder folder_;
    sim::SimulatedHandle handle_{folder_ / "dosdevices", 3, UsedHandle()};
    CommControl port_{folder_.path()};
    LinkWords words_;
    LinkSettings linkSettings_;
    ModelTable models_;
    InitClock clock_;
    NoHost host_;
    test::RecordingMainWindow mainWindow_;
    test::RecordingBufferView bufferView_;
    test::RecordingTraffic traffic_;
    test::RecordingLog log_;
    CommandQueue queue_;
    LoadProgress progress_{words_, linkSettings_, mainWindow_, nullptr};
    ReplyParser parser_{
        words_, linkSettings_, {mainWindow_, &bufferView_, nullptr, log_}, progress_, [] {
            return 3;
        }};
    LinkTimer timer_{words_, linkSettings_,
                     LinkTimerParts{port_, clock_, queue_, mainWindow_, traffic_, nullptr, log_,
                                    parser_, progress_}};
    FieldEngine engine_{words_, appSettings(), models_, queue_, host_, clock_};
};

TEST_F(FactoryInitialisationOnTheBus, HandleEndsHoldingTheFactoryImage) {
    UseMaxCardAddress(54);
    InitPanel panel;
    ASSERT_TRUE(engine_.DoResetManufactoryDefault(panel, ModelListEntry(1, "TK-Standard")));
    // The count is checked before the first tick, so it covers what the engine has queued,
    // independent of the transfer.
    EXPECT_EQ(words_.progress.ApplyCmdCount, 139);
    RunLinkUntilSequenceEnds(60s);

    const std::vector<std::string> bodies = ReceivedBodies();
    // This has to stop the test on failure, since the lines below index into the list.
    ASSERT_EQ(bodies.size(), 139u);
    EXPECT_EQ(bodies.front(), "610900LMID-03FC5F1E240");
    EXPECT_EQ(bodies[1], "710100");
    EXPECT_EQ(bodies[11], "610903SN03FC5F00451E0E");
    EXPECT_EQ(bodies.back(), "510136");

    // These checks look at the handle's own state, which proves that the writes arrived and not
    // merely that they were sent.
    const sim::HandleState state = handle_.state();
    const std::vector<std::pair<int, std::string>> fields{
        {0, "LMID-03FC5F1E240"}, {1, "011"},      {2, "TK-Standard"}, {3, "SN03FC5F00451E0E"},
        {4, "Lokmar_name"},      {5, "front"},    {6, "Demo_Zone_A"}, {7, "Demo_Rack_A"},
        {8, "2026/12/15 12:34"}, {9, "58203716"}, {10, "10,00"}};
    for (const auto& [field, text] : fields) {
        EXPECT_EQ(state.fieldText(field), text) << field;
    }
    EXPECT_EQ(state.sensorType, "00");
    EXPECT_EQ(state.sensorDetection, "01");
    EXPECT_EQ(state.motorParameter, "1E0A000A");
    // Only the first two characters are compared; the rest of the value is left open.
    EXPECT_EQ(state.adminMode.substr(0, 2), "00");
    for (int slot = 0; slot <= 54; ++slot) {
        EXPECT_EQ(state.slots[slot], sim::EmptySlot) << slot;
    }

    // The read-backs refilled the image and the reply to slot 54 ended the sequence.
    EXPECT_EQ(words_.progress.ApplyInProgress, 0);
    // SetUp put this flag to kStateIdle, so the value here was reached during the run.
    EXPECT_EQ(words_.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    EXPECT_EQ(words_.handle.HandleField[0], "LMID-03FC5F1E240");
    EXPECT_EQ(words_.handle.CardSlot[54], "FFFFFFFF");
    EXPECT_EQ(host_.syncTimerStarts, 1);
    EXPECT_EQ(bufferView_.initializationEnabled, 1);
}

TEST_F(FactoryInitialisationOnTheBus, BelowSlot54TheSequenceStillEndsWithItsRead) {
    UseMaxCardAddress(49);
    InitPanel panel;
    ASSERT_TRUE(engine_.DoResetManufactoryDefault(panel, ModelListEntry(1, "TK-Standard")));
    // Slots 50 to 53 drop out, each with a write and a read: 139 - 4 * 2 = 131. Slot 54 keeps both
    // commands although it lies above the maximum of 49, because the reply to its read ends the
    // sequence.
    EXPECT_EQ(words_.progress.ApplyCmdCount, 131);
    RunLinkUntilSequenceEnds(60s);

    const std::vector<std::string> bodies = ReceivedBodies();
    ASSERT_EQ(bodies.size(), 131u);
    // 0x36 is slot 54: it is emptied first and then read back as the last command.
    EXPECT_EQ(bodies[bodies.size() - 2], "410536FFFFFFFF");
    EXPECT_EQ(bodies.back(), "510136");

    const sim::HandleState state = handle_.state();
    EXPECT_EQ(state.slots[49], sim::EmptySlot);
    EXPECT_EQ(state.slots[50], "C0DE0050"); // slots 50-53 are not touched
    EXPECT_EQ(state.slots[53], "C0DE0053");
    EXPECT_EQ(state.slots[54], sim::EmptySlot);
    EXPECT_EQ(words_.progress.ApplyInProgress, 0);
    EXPECT_EQ(words_.link.UpdateHandleConnectedFlag, kStateFullReadDone);
}

} // namespace
} // namespace lokmar
