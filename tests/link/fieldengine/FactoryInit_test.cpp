/*
 * Checks the frame sequences for setting a handle to its factory state and for reading it in full.
 * FactoryInitRows combines the cells and options of an InitPanel with a FactoryInitInput that
 * carries the model, motor parameters, time and slot limit. It returns a RowSequence, which must
 * be asked whether it was refused before its rows are used. ReadAllRows needs no panel and
 * attaches a waiting time to each row. A fixed time keeps the generated identifiers predictable.
 */
#include "link/fieldengine/FactoryInit.h"

#include "link/fieldengine/ModelDefaults.h"
#include "link/protocol/FrameText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lokmar {
namespace {

// The last two values are milliseconds and the weekday counted from Sunday as 0; this date is a
// Tuesday.
const LocalDateTime kInitTime{2026, 12, 15, 12, 34, 56, 780, 2};

std::string Write(const char* field, std::string_view value) {
    return std::string("6109") + field + pad16(value);
}

// The two motor parameters differ, so the 1104 frame shows which one was chosen.
FactoryInitInput DefaultInput(int maxCardAddress = 54) {
    FactoryInitInput input;
    input.model = FactoryModelOfEntry("1) TK-Standard");
    input.motorParameterWithSensor = "200A000A";
    input.motorParameterWithoutSensor = "1E0A000A";
    input.now = kInitTime;
    input.maxCardAddress = maxCardAddress;
    return input;
}

// A refused sequence still holds the rows added before the refusal, so this is checked first;
// otherwise a partial list could pass for the whole.
std::vector<std::string> InitBodies(InitPanel& panel, const FactoryInitInput& input) {
    RowSequence rows = FactoryInitRows(panel, input);
    EXPECT_FALSE(rows.Refused()) << rows.Refusal();
    return Bodies(rows.Rows());
}

TEST(GeneratedValues, HandleIdSerialNumberAndLastUpdateFollowTheClock) {
    // Date and time are packed as decimal digits and printed in hex: 261215 is 3FC5F and 123456 is
    // 1E240. The serial number uses the seconds since midnight with the point removed: 45296.78
    // becomes 4529678, which is 451E0E. Zero padding brings both texts to 16 characters.
    EXPECT_EQ(GeneratedHandleId(kInitTime), "LMID-03FC5F1E240");
    EXPECT_EQ(GeneratedSerialNumber(kInitTime), "SN03FC5F00451E0E");
    EXPECT_EQ(LastUpdateText(kInitTime), "2026/12/15 12:34");
}

TEST(GeneratedValues, SerialNumberDropsTrailingZerosOfTheSeconds) {
    // 3600.5 s prints as "3600.5": 36005 = 0x8CA5.
    EXPECT_EQ(GeneratedSerialNumber({2026, 1, 2, 1, 0, 0, 500, 5}), "SN03F80600008CA5");
    EXPECT_EQ(GeneratedHandleId({2026, 1, 2, 0, 0, 0, 0, 5}), "LMID-03F80600000");
}

TEST(FactoryModel, EntryNumberIsHexWithModelOneAsDefault) {
    struct Case {
        const char* entry;
        int model;
        char character;
        const char* name;
    };
    // The model character is '0' plus the number, so 10 gives ':' and 11 gives ';'. C would be 12,
    // beyond the last model, and falls back to 1 but keeps its name. Without a separator the name
    // is empty as well.
    for (const Case& c :
         {Case{"A) Panel ten ", 10, ':', "Panel ten"}, Case{"B) Eleven", 11, ';', "Eleven"},
          Case{"9) Nine", 9, '9', "Nine"}, Case{"C) Twelve", 1, '1', "Twelve"},
          Case{"", 1, '1', ""}, Case{"no separator", 1, '1', ""}}) {
        const FactoryModel model = FactoryModelOfEntry(c.entry);
        EXPECT_EQ(model.model, c.model) << c.entry;
        EXPECT_EQ(model.modelCharacter, c.character) << c.entry;
        EXPECT_EQ(model.name, c.name) << c.entry;
    }
}

TEST(FactoryInitRows, DesignPanelQueuesTheWholeSequenceInOrder) {
    InitPanel panel;
    const auto bodies = InitBodies(panel, DefaultInput());
    // A write is followed by the read of the same value, except that the motor frame 1104 has no
    // read. The motor, detection and admin mode frames come between fields 01 and 02, and sensor
    // type closes the head.
    const std::vector<std::string> head{"610900LMID-03FC5F1E240",
                                        "710100",
                                        Write("01", "011"),
                                        "710101",
                                        "11041E0A000A",
                                        "170101",
                                        "1900",
                                        "1A02000A",
                                        "1B00",
                                        Write("02", "TK-Standard"),
                                        "710102",
                                        "610903SN03FC5F00451E0E",
                                        "710103",
                                        Write("04", "Lokmar_name"),
                                        "710104",
                                        Write("05", "front"),
                                        "710105",
                                        Write("06", "Demo_Zone_A"),
                                        "710106",
                                        Write("07", "Demo_Rack_A"),
                                        "710107",
                                        "6109082026/12/15 12:34",
                                        "710108",
                                        Write("09", "58203716"),
                                        "710109",
                                        Write("0A", "10,00"),
                                        "71010A",
                                        "130100",
                                        "1500"};
    // 29 head frames and a write and read for each of the 55 slots, 29 + 110 = 139.
    ASSERT_EQ(bodies.size(), 139u);
    EXPECT_EQ(std::vector<std::string>(bodies.begin(), bodies.begin() + 29), head);
    EXPECT_EQ(bodies[29], "410500FFFFFFFF");
    EXPECT_EQ(bodies[30], "510100");
    EXPECT_EQ(bodies[137], "410536FFFFFFFF");
    EXPECT_EQ(bodies.back(), "510136");
    EXPECT_EQ(panel.txtPar[4], "0");
    EXPECT_EQ(panel.txtPar[10], "front");
}

TEST(FactoryInitRows, PanelModelGroupWritesItsOwnTextsAndLockedDefaults) {
    InitPanel panel;
    // Keys start with the letter of the model entry. Keys other than these two are answered with
    // "0".
    LoadInitialPar(panel, "A) Panel", [](const std::string& key) -> std::string {
        if (key == "AParameter1")
            return "320A000A";
        if (key == "AReader_type")
            return "Proximity+";
        return "0";
    });
    FactoryInitInput input = DefaultInput();
    input.model = FactoryModelOfEntry("A) Panel");
    input.motorParameterWithSensor = "320A000A";
    const auto bodies = InitBodies(panel, input);
    EXPECT_EQ(bodies[2], Write("01", "10:"));
    // Detection is on here, as frame 170100 shows, so the motor frame carries the parameter with
    // sensor.
    EXPECT_EQ(bodies[4], "1104320A000A");
    EXPECT_EQ(bodies[5], "170100");
    EXPECT_EQ(bodies[7], "1A02000"); // the timeout cell goes out as it stands
    EXPECT_EQ(bodies[13], Write("04", "Handle"));
    EXPECT_EQ(bodies[19], Write("07", "default_rack"));
    EXPECT_EQ(bodies[23], Write("09", "731590731590"));
    EXPECT_EQ(bodies[25], Write("0A", "00,01"));
}

TEST(FactoryInitRows, SlotLoopEndsWithTheReadOfSlot54WhateverMaxCardAddress) {
    InitPanel panel;
    auto bodies = InitBodies(panel, DefaultInput(49));
    // 29 head frames, 50 pairs for slots 0 to 49 and one extra pair for slot 54 make 131. Slots 50
    // to 53 are skipped.
    ASSERT_EQ(bodies.size(), 131u);
    EXPECT_EQ(bodies[128], "510131");
    EXPECT_EQ(bodies[129], "410536FFFFFFFF");
    EXPECT_EQ(bodies.back(), "510136");
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "510132"), 0);

    bodies = InitBodies(panel, DefaultInput(60));
    // A limit of 60 is cut to 55, so the loop runs to slot 37 hex. The pair for slot 54 is then
    // sent a second time, so that its read still comes last.
    ASSERT_EQ(bodies.size(), 29u + 2 * 56 + 2);
    EXPECT_EQ(bodies[bodies.size() - 3], "510137");
    EXPECT_EQ(bodies.back(), "510136");
}

TEST(FactoryInitRows, CheckBoxesAndAShortMotorParameterDropTheirFrames) {
    InitPanel panel;
    panel.resetHandleId = false;
    panel.resetCards = false;
    FactoryInitInput input = DefaultInput();
    input.motorParameterWithoutSensor = "0";
    const auto bodies = InitBodies(panel, input);
    EXPECT_EQ(bodies[0], "710100");
    EXPECT_EQ(bodies[3], "170101");
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(),
                            [](const std::string& b) { return b.starts_with("4105"); }),
              0);
    // Of the full 139 frames, the handle id write, the motor frame and 55 card writes are missing,
    // which leaves 82. The reads stay, those of the slots included.
    EXPECT_EQ(bodies.size(), 27u + 55);
}

TEST(FactoryInitRows, AdministratorOptionOffSendsModeZeroWhateverTheModeCell) {
    InitPanel panel;
    SelectOption(panel, PanelOption::AdminOption, 0);
    // The cell asks for mode 01, but with the option off both the mode frame and the summary must
    // carry 0.
    panel.txtPar[9] = "01";
    const auto bodies = InitBodies(panel, DefaultInput());
    EXPECT_EQ(bodies[7], "1A02000A");
    EXPECT_EQ(bodies[25], Write("0A", "00,00"));
}

TEST(FactoryInitRows, AValueThatCannotTravelStopsTheSequenceThere) {
    InitPanel panel;
    FactoryInitInput input = DefaultInput();
    input.model.name = std::string("bad\x01name");
    RowSequence rows = FactoryInitRows(panel, input);
    EXPECT_TRUE(rows.Refused());
    // The name belongs to field 02, the tenth frame, so the nine rows before it remain. A caller
    // must test Refused before queueing them.
    EXPECT_EQ(rows.Rows().size(), 9u);
}

TEST(ReadAllRows, FieldsStatusReadsAndSlotsWithTheirWaitingTimes) {
    FrameRows rows = ReadAllRows(false, 54, false);
    // 11 field reads, 00 to 0A, and four status reads. No slots are read while the first argument
    // is false.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0], (FrameRow{"710100", WaitTime::T1}));
    EXPECT_EQ(rows[10], (FrameRow{"71010A", WaitTime::T1}));
    EXPECT_EQ(Bodies(FrameRows(rows.begin() + 11, rows.end())),
              (std::vector<std::string>{"1500", "8100", "1900", "1B00"}));
    EXPECT_EQ(rows[14].wait, WaitTime::T2);

    rows = ReadAllRows(true, 49, false);
    EXPECT_EQ(rows.size(), 15u + 50);
    EXPECT_EQ(rows.back().body, "510131");
}

TEST(ReadAllRows, AReadThatMovesTheStateAlwaysEndsWithSlot54) {
    // The third argument adds the read of slot 54 as the closing frame, even when no slots were
    // asked for. With a limit of 54 the slot loop already ends there, so it is not added twice.
    EXPECT_EQ(ReadAllRows(true, 49, true).back().body, "510136");
    EXPECT_EQ(ReadAllRows(true, 49, true).size(), 15u + 51);
    EXPECT_EQ(ReadAllRows(false, 49, true).size(), 16u);
    EXPECT_EQ(ReadAllRows(true, 54, true).size(), 15u + 55);
}

} // namespace
} // namespace lokmar
