/*
 * Each test starts from a handle buffer and an apply panel that agree, edits one or both, and
 * passes them to BuildApplyBatch with a fixed model row and time. What comes back is either a
 * refusal, with a message number and the offending box, or a list of command bodies whose text and
 * order are both checked. Card bodies carry the slot as two hexadecimal digits, so slot 50 appears
 * as 32 and slot 54 as 36. The tests cover what is written, what is only read back, and which
 * cards or texts stop the whole batch.
 */
#include "app/panel/rules/ApplyBatch.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lokmar {
namespace {

using Bodies = std::vector<std::string>;

// Hour, minute and second are single digits, so the expected texts also check the padding to two:
// 9, 7 and 5 become 09:07 in the stamp and 090705 in the clock body.
const LocalDateTime kNow{2026, 12, 17, 9, 7, 5, 0, 4};
// The second text reappears in 1104200A000A when the door sensor is disabled, and the third
// matches the last byte of 1A02000A and 1A02010A.
const ApplyModelRow kRow{"100A000A", "200A000A", "0A"};

// The resize works both ways: "Rack 7" gains ten blanks, an empty text becomes sixteen blanks, and
// anything longer than sixteen characters would be cut.
std::string Padded(std::string value) {
    value.resize(16, ' ');
    return value;
}

// A general-model handle (reader 0, administrator-card option, model 1) and a panel showing it.
struct Fixture {
    HandleBuffer handle;
    ApplyPanel panel;

    // Zone, rack, name and card 0 are equal on both sides. A test that changes one side therefore
    // sees a body for that difference, and one that wants no write must change both.
    Fixture() {
        handle.HandleField[0] = "LMID-0000000007A";
        handle.HandleField[1] = "011";
        handle.HandleField[4] = "Rack door A";
        handle.HandleField[5] = "front";
        handle.HandleField[6] = "Zone 1";
        handle.HandleField[7] = "Rack 7";
        // Eight Fs mark an empty slot. Only slot 0 is filled after this, which is why the unedited
        // batch reads back 510100 and no other user slot.
        handle.CardSlot.fill("FFFFFFFF");
        handle.CardSlot[0] = "12345678";
        handle.SensorDetection = "00";
        handle.AdminMode = "0000";
        panel.zone = "Zone 1";
        panel.rack = "Rack 7";
        panel.name = "Rack door A";
        panel.cards[0] = "12345678";
    }
    // The model is worked out from field 1 at each call, so a test may change HandleField[1] and
    // build again. The method is const, so one build leaves nothing behind for the next.
    ApplyBatch Build(int maxCardAddress = 54) const {
        return BuildApplyBatch(panel, handle, ModelOfField01(handle.HandleField[1]), kRow,
                               maxCardAddress, kNow);
    }
};

// The pair that closes a batch: the empty mark written to slot 54 (36 in hexadecimal), then a read
// of that slot.
const Bodies kEnd = {"410536FFFFFFFF", "510136"};

Bodies Join(std::initializer_list<Bodies> parts) {
    Bodies all;
    for (const Bodies& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ApplyBatch, NothingEditedStillWritesTheStampAndReadsEveryFilledSlot) {
    const Fixture f;
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal);
    // In "10,01" the second digit becomes 1 with dual card, and the last becomes 0 when the door
    // sensor is disabled; the tests below show both changes.
    EXPECT_EQ(batch.bodies, Join({{"1900", "610908" + Padded("2026/12/17 09:07"), "710108",
                                   "61090A" + Padded("10,01"), "71010A", "510100"},
                                  kEnd}));
    EXPECT_FALSE(batch.setsClock);
}

TEST(ApplyBatch, EditedGeneralPanelWritesExactlyItsChanges) {
    Fixture f;
    f.panel.zone = "A<0D>B"; // six characters, never a control byte
    f.panel.doorSensorDisabled = true;
    // Clearing a box whose slot is filled must write the empty mark to it; merely leaving the slot
    // out would keep the old card in the handle.
    f.panel.cards[0].clear();
    f.panel.cards[1] = "87654321";
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal);
    // The typed "<" goes out as <3C>, so the text <0D> cannot be taken for a control byte. The
    // zone still counts as six characters and gets ten blanks; Padded would count the escape as
    // four characters and add only seven. Within a slot the write comes before its read.
    EXPECT_EQ(batch.bodies,
              Join({{"170101", "1104200A000A", "1900", "610908" + Padded("2026/12/17 09:07"),
                     "710108", "61090A" + Padded("10,00"), "71010A", "610906A<3C>0D>B          ",
                     "710106", "410500FFFFFFFF", "510100", "41050187654321", "510101"},
                    kEnd}));
}

TEST(ApplyBatch, AdministratorModeAndSlot50) {
    Fixture f;
    f.handle.AdminMode = "0105";
    Bodies bodies = f.Build().bodies;
    // The two mode bodies stand ahead of the stamp, which moves 61090A from index 3 in the
    // unedited batch to index 5.
    EXPECT_EQ(Bodies(bodies.begin() + 1, bodies.begin() + 3), (Bodies{"1A02000A", "1B00"}));
    EXPECT_EQ(bodies[5], "61090A" + Padded("10,01"));

    f.handle.AdminMode = "0005";
    // Dual card is described by two flags, and the tests here that turn it on set both together.
    f.panel.normalCardMode = false;
    f.panel.dualCard = true;
    f.panel.adminCard = "55555555";
    bodies = f.Build().bodies;
    EXPECT_EQ(Bodies(bodies.begin() + 1, bodies.begin() + 3), (Bodies{"1A02010A", "1B00"}));
    EXPECT_EQ(bodies[5], "61090A" + Padded("11,01"));
    // The administrator card goes to slot 50, 32 in hexadecimal, as a write and a read directly
    // before the closing pair.
    EXPECT_EQ(Bodies(bodies.end() - 4, bodies.end() - 2), (Bodies{"41053255555555", "510132"}));

    // A handle without the option: an administrator card turns the mode off.
    f.handle.HandleField[1] = "001";
    bodies = f.Build().bodies;
    EXPECT_EQ(bodies[1], "1A02000A");
}

TEST(ApplyBatch, EmptyAdministratorBoxEqualsAnEmptySlot50) {
    const Fixture f; // box empty, slot 50 "FFFFFFFF": nothing to write
    const Bodies bodies = f.Build().bodies;
    // Models 9 to 11 differ from this: there the empty mark is written to slot 50 even though no
    // administrator card was entered.
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "410532FFFFFFFF"), 0);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "510132"), 0);
}

// Each refusal queues nothing and names the box the window marks red.
TEST(ApplyBatch, RefusalsQueueNothingAndNameTheirBox) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer. Each gets the
        // whole fixture, because some cases need the handle changed as well as the panel.
        void (*edit)(Fixture&);
        int message;
        // The index names a user card box counted from zero; it is -1 for boxes that exist once.
        ApplyOffender offender;
    };
    const Case cases[] = {
        {"seven digits",
         [](Fixture& f) { f.panel.cards[3] = "1234567"; },
         32,
         {ApplyOffender::UserCard, 3}},
        {"eight zeros",
         [](Fixture& f) { f.panel.cards[3] = "00000000"; },
         31,
         {ApplyOffender::UserCard, 3}},
        {"duplicate",
         [](Fixture& f) { f.panel.cards[3] = "12345678"; },
         27,
         {ApplyOffender::UserCard, 3}},
        {"typed hex card",
         [](Fixture& f) { f.panel.cards[3] = "0A1B2C3D"; },
         32,
         {ApplyOffender::UserCard, 3}},
        {"hex card edited after it was presented",
         [](Fixture& f) {
             // The box differs from the placed card in its last digit, so it no longer counts as
             // presented and falls under the decimal rule, which its letters break.
             f.panel.placed[3] = "0A1B2C3D";
             f.panel.cards[3] = "0A1B2C3E";
         },
         32,
         {ApplyOffender::UserCard, 3}},
        {"a typed card that the handle holds in another slot",
         [](Fixture& f) {
             // Slot 3 now repeats the card of slot 0, but as a held card it is left alone. The
             // blame falls on box 5, whose text the handle does not hold there.
             f.handle.CardSlot[3] = "12345678";
             f.panel.cards[3] = "12345678";
             f.panel.cards[5] = "12345678";
         },
         27,
         {ApplyOffender::UserCard, 5}},
        {"a held card in lower case that another box holds in upper case",
         [](Fixture& f) {
             f.handle.CardSlot[3] = "0a1b2c3d";
             f.panel.cards[3] = "0a1b2c3d";
             f.panel.cards[4] = "0A1B2C3D";
             f.panel.placed[4] = "0A1B2C3D";
         },
         27,
         {ApplyOffender::UserCard, 4}}, // the box that changed is named
        {"administrator card",
         [](Fixture& f) {
             // The number is already in user box 0 from the fixture, which is what makes it
             // unacceptable here.
             f.panel.dualCard = true;
             f.panel.normalCardMode = false;
             f.panel.adminCard = "12345678";
         },
         33,
         {ApplyOffender::AdminCard, -1}},
        {"dual card without a card",
         [](Fixture& f) {
             // The administrator box is still empty. That passes while dual card is off, but not
             // once it is on.
             f.panel.dualCard = true;
             f.panel.normalCardMode = false;
         },
         32,
         {ApplyOffender::AdminCard, -1}},
        {"a control byte in the zone",
         [](Fixture& f) { f.panel.zone = "A\rB"; },
         48,
         {ApplyOffender::Zone, -1}},
        {"a character outside Latin-1 in the name",
         [](Fixture& f) { f.panel.name = "Rack\x1A"; },
         48,
         {ApplyOffender::Name, -1}},
        {"a short passcode",
         [](Fixture& f) {
             f.handle.HandleField[1] = "01:";
             f.panel.nameK32 = "Name";
             f.panel.rackK32 = "Rack 7";
             f.panel.newAdminCode = "12345";
             f.panel.currentUserCode = "222222";
         },
         53,
         {ApplyOffender::AdminCode, -1}},
        {"a current user code of letters",
         [](Fixture& f) {
             f.handle.HandleField[1] = "01:";
             f.panel.nameK32 = "Name";
             f.panel.rackK32 = "Rack 7";
             // With no new administrator code typed, this well-formed current one keeps the
             // administrator box from being refused, so the user code is the one named.
             f.panel.currentAdminCode = "111111";
             f.panel.currentUserCode = "GHIJKL";
         },
         53,
         {ApplyOffender::UserCode, -1}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one case's edits from causing the refusal of the
        // next.
        Fixture f;
        c.edit(f);
        const ApplyBatch batch = f.Build();
        // This has to be an ASSERT, since the next line dereferences the optional. A failure ends
        // the whole test, including the cases after it.
        ASSERT_TRUE(batch.refusal) << c.what;
        EXPECT_EQ(batch.refusal->message, c.message) << c.what;
        EXPECT_EQ(batch.offender, c.offender) << c.what;
        EXPECT_TRUE(batch.bodies.empty()) << c.what;
    }
}

// A card the handle holds is read back as it is, so nothing about it can block Apply: a second
// copy of a card, eight zeros or a text that is no card, in a user slot or in slot 50.
TEST(ApplyBatch, AHeldCardTheRuleWouldRefuseNeverBlocksIt) {
    struct Case {
        const char* what;
        int slot;
        const char* held;
    };
    // The handle holds "12345678" in slot 0 as well.
    const Case cases[] = {
        {"a held duplicate", 7, "12345678"},
        {"held eight zeros", 7, "00000000"},
        {"a held text that is no card", 7, "0A1B2C3G"},
        {"a held administrator card that a user slot holds", 50, "12345678"},
        {"held administrator eight zeros", 50, "00000000"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.handle.CardSlot[static_cast<std::size_t>(c.slot)] = c.held;
        // A held administrator card needs dual card switched on, or its box would not be put to
        // the test.
        if (c.slot == 50) {
            f.panel.adminCard = c.held;
            f.panel.dualCard = true;
            f.panel.normalCardMode = false;
        } else {
            f.panel.cards[static_cast<std::size_t>(c.slot)] = c.held;
        }
        f.panel.name = "Rack door B"; // the edit the technician applies
        const ApplyBatch batch = f.Build();
        ASSERT_FALSE(batch.refusal) << c.what << ": " << batch.refusal->message;
        const std::string slot = c.slot == 50 ? "32" : "07";
        // Finding the edited name exactly once proves that the batch really was built around the
        // held card, not just left without a refusal.
        EXPECT_EQ(
            std::count(batch.bodies.begin(), batch.bodies.end(), "610904" + Padded("Rack door B")),
            1)
            << c.what;
        // Finding the prefix at position 0 means the body starts with it, so a write of whatever
        // card to this slot is counted.
        EXPECT_EQ(std::count_if(
                      batch.bodies.begin(), batch.bodies.end(),
                      [&](const std::string& body) { return body.rfind("4105" + slot, 0) == 0; }),
                  0)
            << c.what << ": the held card is written";
        // A filled user slot is read back even when unchanged, while an unchanged slot 50 is
        // neither written nor read.
        EXPECT_EQ(std::count(batch.bodies.begin(), batch.bodies.end(), "5101" + slot),
                  c.slot == 50 ? 0 : 1)
            << c.what;
    }
}

// A card the handle presented and auto-assign placed is written as presented, letters and all.
TEST(ApplyBatch, APresentedHexCardIsWrittenAsPresented) {
    Fixture f;
    f.panel.cards[1] = "0A1B2C3D";
    f.panel.placed[1] = "0A1B2C3D";
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal);
    const auto write = std::find(batch.bodies.begin(), batch.bodies.end(), "4105010A1B2C3D");
    ASSERT_NE(write, batch.bodies.end());
    // The element after the write exists because the batch goes on at least to the closing slot 54
    // pair.
    EXPECT_EQ(*(write + 1), "510101");
}

TEST(ApplyBatch, ACardTheHandleHoldsIsReadBackWhateverItsDigits) {
    Fixture f;
    f.handle.CardSlot[2] = "0BADCAFE";
    f.panel.cards[2] = "0BADCAFE";
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal);
    EXPECT_EQ(std::count(batch.bodies.begin(), batch.bodies.end(), "510102"), 1);
    EXPECT_EQ(std::count(batch.bodies.begin(), batch.bodies.end(), "4105020BADCAFE"), 0);
}

// On a dual-card handle the administrator card it holds is judged as a card from the handle:
// letters pass, and an unchanged card is not written again.
TEST(ApplyBatch, AHeldHexAdministratorCardPassesAndStays) {
    Fixture f;
    f.handle.AdminMode = "0100";
    f.handle.CardSlot[50] = "5A5A0B0B";
    f.panel.dualCard = true;
    f.panel.normalCardMode = false;
    f.panel.adminCard = "5A5A0B0B";
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal) << batch.refusal->message;
    EXPECT_EQ(std::count_if(batch.bodies.begin(), batch.bodies.end(),
                            [](const std::string& body) { return body.rfind("410532", 0) == 0; }),
              0);
    // Typed, the same text keeps the decimal rule.
    f.handle.CardSlot[50] = "12345670";
    // The slot now holds another card, so the box no longer matches it and counts as typed; the
    // letters then bring message 32.
    ASSERT_TRUE(f.Build().refusal);
    EXPECT_EQ(f.Build().refusal->message, 32);
    f.panel.placedAdminCard = "5A5A0B0B"; // read from a configuration file
    EXPECT_FALSE(f.Build().refusal);
}

TEST(ApplyBatch, Models9to11WriteCodesClockAndEmptySlot50) {
    Fixture f;
    f.handle.HandleField[1] = "01:";
    // These models take the name from nameK32: it equals this field, so no 610904 body is expected
    // although panel.name still says "Rack door A".
    f.handle.HandleField[4] = "Name";
    f.panel.nameK32 = "Name";
    f.panel.rackK32 = "Rack 7";
    f.panel.newAdminCode = "111111";
    f.panel.currentAdminCode = "731590";
    f.panel.currentUserCode = "222222";
    f.panel.calendarSync = true;
    const ApplyBatch batch = f.Build();
    ASSERT_FALSE(batch.refusal);
    // The 610909 body joins the new administrator code 111111, not the current 731590, with the
    // user code 222222 and pads the twelve digits to sixteen. The clock body carries the year as
    // two digits, 26.
    EXPECT_EQ(batch.bodies,
              Join({{"1900", "610908" + Padded("2026/12/17 09:07"), "710108",
                     "610909111111222222    ", "710109", "61090A" + Padded("10,01"), "71010A",
                     "1C06261217090705", "1D00", "510100", "410532FFFFFFFF", "510132"},
                    kEnd}));
    EXPECT_TRUE(batch.setsClock);
    EXPECT_EQ(batch.clockTag, "( Dec-17-2026  09:07:05 )");
}

TEST(ApplyBatch, AlwaysEndsWithSlot54) {
    Fixture f;
    f.handle.CardSlot[51] = "0BADCAFE";
    for (int maxCardAddress : {49, 54, 55}) {
        const Bodies bodies = f.Build(maxCardAddress).bodies;
        ASSERT_GE(bodies.size(), 2u);
        EXPECT_EQ(Bodies(bodies.end() - 2, bodies.end()), kEnd) << maxCardAddress;
        // Slot 51 (33 in hexadecimal) is filled, so it is emptied when the highest address reaches
        // it: once for 54 and 55, not at all for 49.
        EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "410533FFFFFFFF"),
                  maxCardAddress >= 51 ? 1 : 0);
        // Even with a highest address of 55, slot 55 (37 in hexadecimal) is not read; the batch
        // stops at 54.
        EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "510137"), 0);
    }
}

TEST(ApplyBatch, TextFieldsAreCutAndEmptied) {
    Fixture f;
    f.panel.name = "Twenty characters!!!";
    f.panel.rack.clear();
    f.panel.front = false;
    const Bodies bodies = f.Build().bodies;
    // The twenty-character name is cut to its first sixteen, and the empty rack becomes sixteen
    // blanks. The order is name 04, rack 07, position 05, and the search below accepts it only as
    // one unbroken run.
    const Bodies expected = {"610904Twenty character",  "710104", "610907" + Padded(""), "710107",
                             "610905" + Padded("rear"), "710105"};
    EXPECT_NE(std::search(bodies.begin(), bodies.end(), expected.begin(), expected.end()),
              bodies.end());
}

} // namespace
} // namespace lokmar
