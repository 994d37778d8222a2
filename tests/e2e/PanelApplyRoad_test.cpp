// Apply end to end: the real program on a private X display, edited with the mouse and the
// keyboard as a technician does, writes exactly its batch to the simulated handle. One row per
// panel layout: the general models and the models 9-11 with their passcodes and calendar.
#include "RoadFolder.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cctype>

namespace lokmar {
namespace {

using namespace road;

// Where the panel's controls lie in the window (the window stands at the display's origin).
struct Spot {
    int x, y;
};
constexpr Spot kZone{279, 182};
constexpr Spot kDoorSensorDisable{294, 313};
constexpr Spot kCardEdit{829, 62};
constexpr Spot kComplete{899, 62};
constexpr Spot kApply{407, 605};
constexpr Spot CardBox(int index) {
    return {628, 87 + 23 * index};
}
// The models 9-11 layout.
constexpr Spot kName{294, 256};
constexpr Spot kCalendarSync{201, 324};
constexpr Spot kNewAdminCode{269, 386};
constexpr Spot kConfirmAdminCode{269, 414};
constexpr Spot kNewUserCode{269, 498};
constexpr Spot kConfirmUserCode{269, 526};

// One thing the technician does; a click is followed by a short pause, a settle lets the
// indicator tick (twice a second) judge what was typed, show a confirmation box and unlock Apply:
// it lasts until the window's thread, whose timers drive the link too, has sent the handle a few
// frames more, so a loaded machine that slows the ticks lengthens it alike.
// Present: a card held to the handle's reader (text is its number), until the program has read
// it and an auto-assign tick has placed it.
struct Step {
    enum class Kind { Click, Type, Key, Settle, Present } kind;
    Spot spot{};
    std::string text;
};
Step Click(Spot spot) {
    return {Step::Kind::Click, spot, {}};
}
Step Type(std::string text) {
    return {Step::Kind::Type, {}, std::move(text)};
}
Step Key(std::string keys) {
    return {Step::Kind::Key, {}, std::move(keys)};
}
Step Settle() {
    return {Step::Kind::Settle, {}, {}};
}
Step Present(std::string card) {
    return {Step::Kind::Present, {}, std::move(card)};
}

// Auto-assign places only cards read after the handle has once reported no card: the card is
// held to the reader once a read has been answered "FFFFFFFF" (a second read reached the handle,
// so the first one's reply is in). It is read by the next "8100"; the read after that one comes
// a tick later, so the card has been placed by then.
bool PresentCard(sim::SimulatedHandle& handle, const std::string& card) {
    const auto reads = [&](std::size_t from) {
        const auto frames = receivedFrames(handle);
        return std::count(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                          frame("8100"));
    };
    const std::size_t start = handle.received().size();
    if (!waitFor([&] { return reads(start) >= 2; }, 30s))
        return false;
    const std::size_t from = handle.received().size();
    handle.presentCard(card);
    return waitFor([&] { return reads(from) >= 3; }, 30s);
}

bool Perform(const VirtualDisplay& display, sim::SimulatedHandle& handle, const Step& step) {
    switch (step.kind) {
    case Step::Kind::Click: {
        const bool done = display.click(step.spot.x, step.spot.y);
        std::this_thread::sleep_for(400ms);
        return done;
    }
    case Step::Kind::Type:
        return display.type(step.text);
    case Step::Kind::Key:
        return display.key(step.text);
    case Step::Kind::Settle:
        std::this_thread::sleep_for(2s);
        return waitForLinkProgress(handle, 3);
    case Step::Kind::Present:
        return PresentCard(handle, step.text);
    }
    return false;
}

// A frame of the batch: its body, or for a frame stamped with the present time the body's head
// and the stamp's shape ('9' stands for a digit, every other character for itself).
struct BatchFrame {
    std::string head;
    std::string stampShape;
};
BatchFrame Fixed(std::string body) {
    return {std::move(body), {}};
}
const std::string kMinuteShape = "9999/99/99 99:99"; // field 08
const std::string kClockShape = "999999999999";      // "1C06": YYMMDDHHNNSS

bool Matches(const std::string& sent, const BatchFrame& expected) {
    const std::string head = "\x11\x02" + expected.head;
    const std::string tail = "\x03\r\n";
    if (sent.size() != head.size() + expected.stampShape.size() + tail.size() ||
        sent.compare(0, head.size(), head) != 0 ||
        sent.compare(sent.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t i = 0; i < expected.stampShape.size(); ++i) {
        const char c = sent[head.size() + i];
        const char shape = expected.stampShape[i];
        if (shape == '9' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape)
            return false;
    }
    return true;
}

// The stamp a frame of the batch carries after its head; empty when no such frame was sent.
std::string StampOf(const std::vector<std::string>& batch, const std::string& head,
                    std::size_t length) {
    const std::string start = "\x11\x02" + head;
    for (const std::string& sent : batch)
        if (sent.compare(0, start.size(), start) == 0 && sent.size() >= start.size() + length)
            return sent.substr(start.size(), length);
    return {};
}

// What the handle holds once the batch has run.
struct HandleAfter {
    std::map<int, std::string> fields;
    std::map<int, std::string> cards;
    std::string sensorDetection;
    bool clockSet = false;
};

struct ApplyRoadCase {
    std::string name;
    sim::HandleState handle;
    std::vector<Step> edits;
    std::vector<BatchFrame> batch;
    HandleAfter after;
};

void PrintTo(const ApplyRoadCase& row, std::ostream* out) {
    *out << row.name;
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

// Model 10 (model character ":") with the administrator-card option, both codes set.
sim::HandleState model10Handle() {
    sim::HandleState state = editableHandle();
    state.setField(0x01, "01:");
    state.setField(0x02, "Model 10");
    state.setField(0x04, "Door10");
    state.setField(0x09, "111111222222");
    return state;
}

// The same handle holding one card in two slots, as a web setCard can leave it.
sim::HandleState model10HandleHoldingACardTwice() {
    sim::HandleState state = model10Handle();
    state.slots[6] = "12345678";
    state.slots[7] = "12345678";
    return state;
}

std::vector<ApplyRoadCase> Cases() {
    return {
        {"GeneralModelZoneDoorSensorAndCards",
         editableHandle(),
         {Click(kZone), Key("ctrl+a"), Type("A<0D>B"), Click(kDoorSensorDisable), Click(kCardEdit),
          Click(CardBox(0)), Key("ctrl+a"), Key("BackSpace"), Click(CardBox(1)), Type("87654321"),
          Click(CardBox(2)), // leaving the box checks it
          Click(kComplete), Settle()},
         {Fixed("170101"),
          Fixed("1104200A000A"),
          Fixed("1900"),
          {"610908", kMinuteShape},
          Fixed("710108"),
          Fixed("61090A10,00           "),
          Fixed("71010A"),
          Fixed("610906A<0D>B          "),
          Fixed("710106"),
          Fixed("410500FFFFFFFF"),
          Fixed("510100"),
          Fixed("41050187654321"),
          Fixed("510101"),
          Fixed("510107"),
          Fixed("410536FFFFFFFF"),
          Fixed("510136")},
         {{{6, "A<0D>B"}, {0x0A, "10,00"}},
          {{0, "FFFFFFFF"}, {1, "87654321"}, {7, "00000001"}},
          "01",
          false}},
        // Both codes typed twice, a new name, the calendar synchronised; the zone, rack and
        // location stay, and the door-sensor pair is written as the handle reported it.
        {"Model10PasscodesNameAndCalendar",
         model10Handle(),
         {Click(kNewAdminCode), Type("333333"), Settle(), Click(kConfirmAdminCode), Type("333333"),
          Click(kNewUserCode), Type("444444"), Settle(), Click(kConfirmUserCode), Type("444444"),
          Click(kName), Key("ctrl+a"), Type("Door10-East"), Click(kCalendarSync), Settle()},
         {Fixed("1900"),
          {"610908", kMinuteShape},
          Fixed("710108"),
          Fixed("610909333333444444    "),
          Fixed("710109"),
          Fixed("61090A10,01           "),
          Fixed("71010A"),
          Fixed("610904Door10-East     "),
          Fixed("710104"),
          {"1C06", kClockShape},
          Fixed("1D00"),
          Fixed("510100"),
          Fixed("510107"),
          Fixed("410532FFFFFFFF"),
          Fixed("510132"),
          Fixed("410536FFFFFFFF"),
          Fixed("510136")},
         {{{4, "Door10-East"}, {6, "Zone1"}, {7, "Rack7"}, {9, "333333444444"}, {0x0A, "10,01"}},
          {{0, "0BADCAFE"}, {7, "00000001"}, {50, "FFFFFFFF"}},
          "00",
          true}},
        // The handle holds one card in two slots; only the name is edited. Apply writes the name
        // and reads both slots back as they are: a card it does not write cannot block it.
        {"HeldDuplicateCardLeftAsItIs",
         model10HandleHoldingACardTwice(),
         {Click(kName), Key("ctrl+a"), Type("Door10-West"), Settle()},
         {Fixed("1900"),
          {"610908", kMinuteShape},
          Fixed("710108"),
          Fixed("610909111111222222    "),
          Fixed("710109"),
          Fixed("61090A10,01           "),
          Fixed("71010A"),
          Fixed("610904Door10-West     "),
          Fixed("710104"),
          Fixed("510100"),
          Fixed("510106"),
          Fixed("510107"),
          Fixed("410532FFFFFFFF"),
          Fixed("510132"),
          Fixed("410536FFFFFFFF"),
          Fixed("510136")},
         {{{4, "Door10-West"}, {9, "111111222222"}},
          {{0, "0BADCAFE"}, {6, "12345678"}, {7, "12345678"}},
          "00",
          false}},
        // Card Edit starts auto-assign; the handle presents a card with letters in it, which
        // goes into the first empty box and is written as the handle presented it.
        {"PresentedHexCardPlacedByAutoAssign",
         editableHandle(),
         {Click(kCardEdit), Present("0A1B2C3D"), Click(kComplete), Settle()},
         {Fixed("1900"),
          {"610908", kMinuteShape},
          Fixed("710108"),
          Fixed("61090A10,01           "),
          Fixed("71010A"),
          Fixed("510100"),
          Fixed("4105010A1B2C3D"),
          Fixed("510101"),
          Fixed("510107"),
          Fixed("410536FFFFFFFF"),
          Fixed("510136")},
         {{{0x0A, "10,01"}}, {{0, "0BADCAFE"}, {1, "0A1B2C3D"}, {7, "00000001"}}, "00", false}},
        // The same card reported in lower case is placed and written in the card slots' one
        // case, upper, never placed and then dropped by Apply.
        {"PresentedLowerCaseCardTakenInUpperCase",
         editableHandle(),
         {Click(kCardEdit), Present("0a1b2c3d"), Click(kComplete), Settle()},
         {Fixed("1900"),
          {"610908", kMinuteShape},
          Fixed("710108"),
          Fixed("61090A10,01           "),
          Fixed("71010A"),
          Fixed("510100"),
          Fixed("4105010A1B2C3D"),
          Fixed("510101"),
          Fixed("510107"),
          Fixed("410536FFFFFFFF"),
          Fixed("510136")},
         {{{0x0A, "10,01"}}, {{0, "0BADCAFE"}, {1, "0A1B2C3D"}, {7, "00000001"}}, "00", false}},
    };
}

class PanelApplyRoad : public ::testing::TestWithParam<ApplyRoadCase> {};

TEST_P(PanelApplyRoad, EditedPanelWritesExactlyItsBatch) {
    const ApplyRoadCase& row = GetParam();
    VirtualDisplay display;
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}, {"optDoorSensor", "1"}});
    sim::SimulatedHandle handle(folder.dosdevices(), 7, row.handle);
    handle.start();
    folder.start(display.programEnvironment());

    // The full read, then two heartbeats after it: the read's replies are in and the handle
    // counts as answering; an indicator tick then unlocks the panel.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto frames = receivedFrames(handle);
            const auto read = std::find(frames.begin(), frames.end(), frame("510136"));
            return std::count(read, frames.end(), frame("710100")) >= 2;
        },
        90s))
        << "no full read and heartbeat reached the handle";
    ASSERT_TRUE(waitForLinkProgress(handle, 2)) << "the window's thread has moved on past a tick";

    for (std::size_t i = 0; i < row.edits.size(); ++i)
        ASSERT_TRUE(Perform(display, handle, row.edits[i]))
            << "step " << i << " (xdotool, Debian package)";

    const std::size_t from = handle.received().size();
    ASSERT_TRUE(display.click(kApply.x, kApply.y));
    ASSERT_TRUE(display.waitForWindow("^Apply$", 30s)) << "Apply asks first";
    // The dialog's own event loop has run on past showing it (and giving "Yes" the focus).
    ASSERT_TRUE(waitForLinkProgress(handle, 2));
    display.key("Return"); // "Yes" holds the dialog's focus

    std::vector<std::string> batch;
    ASSERT_TRUE(waitFor(
        [&] {
            // A frame the link wrote again because its reply came late counts once.
            auto frames = receivedFrames(handle);
            frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(from));
            frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
            const auto first = std::find_if(frames.begin(), frames.end(), [&](const auto& sent) {
                return Matches(sent, row.batch.front());
            });
            if (frames.end() - first < static_cast<std::ptrdiff_t>(row.batch.size()))
                return false;
            batch.assign(first, first + static_cast<std::ptrdiff_t>(row.batch.size()));
            return true;
        },
        60s))
        << "Apply's batch did not reach the handle";
    for (std::size_t i = 0; i < row.batch.size(); ++i)
        EXPECT_TRUE(Matches(batch[i], row.batch[i]))
            << "frame " << i << ": sent " << batch[i] << " expected " << row.batch[i].head;

    const sim::HandleState after = handle.state();
    for (const auto& [field, text] : row.after.fields)
        EXPECT_EQ(after.fieldText(field), text) << "field " << field;
    for (const auto& [slot, card] : row.after.cards)
        EXPECT_EQ(after.slots[static_cast<std::size_t>(slot)], card) << "slot " << slot;
    EXPECT_EQ(after.sensorDetection, row.after.sensorDetection);
    // One reading of the clock stamps field 08 and the calendar frame alike.
    const std::string minute = StampOf(batch, "610908", kMinuteShape.size());
    EXPECT_EQ(after.fieldText(8), minute);
    if (row.after.clockSet) {
        const std::string clock = StampOf(batch, "1C06", kClockShape.size());
        EXPECT_EQ(after.clock, clock);
        EXPECT_EQ(clock.substr(0, 10), minute.substr(2, 2) + minute.substr(5, 2) +
                                           minute.substr(8, 2) + minute.substr(11, 2) +
                                           minute.substr(14, 2));
    } else {
        EXPECT_EQ(after.clock, "") << "the clock is set only on its layout";
    }

    EXPECT_EQ(folder.stop(), std::optional<int>(0)) << folder.standardError();
}

INSTANTIATE_TEST_SUITE_P(Layouts, PanelApplyRoad, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace lokmar
