// Apply end to end: the real program on a private X display, edited with the mouse and the
// keyboard as a technician does, writes exactly its batch to the simulated handle.
#include "RoadFolder.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

using namespace road;

// Where the panel's controls lie in the window (the window stands at the display's origin).
struct Spot {
    int x, y;
};
constexpr Spot kZone{279, 182};
constexpr Spot kDoorSensorDisable{294, 313};
constexpr Spot kCardEdit{689, 70};
constexpr Spot kComplete{759, 70};
constexpr Spot kApply{407, 605};
constexpr Spot CardBox(int index) {
    return {628, 90 + 24 * index};
}

sim::HandleState editableHandle() {
    sim::HandleState state;
    const std::map<int, std::string> fields{
        {0x00, kHandleId},          {0x01, "011"},    {0x02, "Model 1"}, {0x03, "SN-0007"},
        {0x04, "Rack door A"},      {0x05, "front"},  {0x06, "Zone1"},   {0x07, "Rack7"},
        {0x08, "2026/12/05 09:07"}, {0x09, "123456"}, {0x0A, "1001"},    {0x0B, "FW 1.2"}};
    for (const auto& [field, value] : fields) {
        state.setField(field, value);
    }
    state.slots[0] = "0BADCAFE";
    state.slots[7] = "00000001";
    state.sensorDetection = "00";
    state.adminMode = "0000";
    return state;
}

TEST(PanelApplyRoad, EditedGeneralPanelWritesExactlyItsBatch) {
    VirtualDisplay display;
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}, {"optDoorSensor", "1"}});
    sim::SimulatedHandle handle(folder.dosdevices(), 7, editableHandle());
    handle.start();
    folder.start(display.programEnvironment());

    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 90s))
        << "no full read reached the handle";
    // The heartbeat marks the handle as answering and an indicator tick unlocks the buttons.
    std::this_thread::sleep_for(3s);

    const auto pause = [] { std::this_thread::sleep_for(400ms); };
    ASSERT_TRUE(display.click(kZone.x, kZone.y)) << "xdotool (Debian package xdotool)";
    pause();
    display.key("ctrl+a");
    display.type("A<0D>B");
    display.click(kDoorSensorDisable.x, kDoorSensorDisable.y);
    pause();
    display.click(kCardEdit.x, kCardEdit.y);
    pause();
    display.click(CardBox(0).x, CardBox(0).y);
    pause();
    display.key("ctrl+a");
    display.key("BackSpace");
    display.click(CardBox(1).x, CardBox(1).y);
    pause();
    display.type("87654321");
    display.click(CardBox(2).x, CardBox(2).y); // leaving the box checks it
    pause();
    display.click(kComplete.x, kComplete.y);
    std::this_thread::sleep_for(1500ms); // an indicator tick judges the edits

    const std::size_t from = handle.received().size();
    display.click(kApply.x, kApply.y);
    std::this_thread::sleep_for(1500ms);
    display.key("Return"); // "Yes" holds the dialog's focus

    const std::vector<std::string> expected{frame("170101"), frame("1104200A000A"), frame("1900")};
    const std::vector<std::string> tail{frame("710108"),         frame("61090A10,00           "),
                                        frame("71010A"),         frame("610906A<0D>B          "),
                                        frame("710106"),         frame("410500FFFFFFFF"),
                                        frame("510100"),         frame("41050187654321"),
                                        frame("510101"),         frame("510107"),
                                        frame("410536FFFFFFFF"), frame("510136")};
    std::vector<std::string> batch;
    ASSERT_TRUE(waitFor(
        [&] {
            // A frame the link wrote again because its reply came late counts once.
            auto frames = receivedFrames(handle);
            frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(from));
            frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
            const auto first = std::find(frames.begin(), frames.end(), frame("170101"));
            if (frames.end() - first < 16) {
                return false;
            }
            batch.assign(first, first + 16);
            return true;
        },
        60s))
        << "Apply's batch did not reach the handle";
    EXPECT_EQ(std::vector<std::string>(batch.begin(), batch.begin() + 3), expected);
    EXPECT_EQ(batch[3].substr(0, 8), "\x11\x02"
                                     "610908");
    EXPECT_EQ(std::vector<std::string>(batch.begin() + 4, batch.end()), tail);

    const sim::HandleState after = handle.state();
    EXPECT_EQ(after.fieldText(6), "A<0D>B") << "six characters, no control byte";
    EXPECT_EQ(after.sensorDetection, "01");
    EXPECT_EQ(after.slots[0], "FFFFFFFF");
    EXPECT_EQ(after.slots[1], "87654321");
    EXPECT_EQ(after.slots[7], "00000001");

    EXPECT_EQ(folder.stop(), std::optional<int>(0)) << folder.standardError();
}

} // namespace
} // namespace lokmar
