/*
 * Checks the commands that read or write one row of the value list, write the whole image back,
 * handle single card slots and convert card numbers. The command functions return a
 * CommandOutcome: frames to queue, a message for a refused request, or neither when the input is
 * simply ignored. Tests compare the frame bodies with literal text. A write also depends on the
 * image, which supplies the model character of field 01 and the parts of the summary in field 0A,
 * so several tests change the image between two calls.
 */
#include "link/fieldengine/EngineeringCommands.h"

#include "ReadImage.h"
#include "link/protocol/FrameText.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

using Strings = std::vector<std::string>;

// Expected body of a field write: 6109, the field number as two hex digits, then the value filled
// with spaces to 16 characters. "Rack door" has 9 characters and gets 7 spaces.
std::string Write(const char* field, std::string_view value) {
    return std::string("6109") + field + pad16(value);
}

// Holds the image that a test changes between calls. Context is built anew for each write, so a
// change counts from the next write on. Its "0A" is the administrator timeout, which ends bodies
// such as 1A02000A.
struct Fixture : ::testing::Test {
    HandleBuffer image;
    FieldWriteContext Context() { return {image, "0A"}; }
    // Expects no message, so an empty result here means the input was ignored, not refused.
    Strings WriteRow(int row, bool raw, std::string_view value) {
        const CommandOutcome outcome = DoWriteFieldRows(row, raw, value, Context());
        EXPECT_TRUE(outcome.message.empty()) << outcome.message;
        return Bodies(outcome.rows);
    }
    // Expects no rows, so each check of a message also proves that the refused value queued
    // nothing.
    std::string MessageOf(int row, bool raw, std::string_view value) {
        const CommandOutcome outcome = DoWriteFieldRows(row, raw, value, Context());
        EXPECT_TRUE(outcome.rows.empty());
        return outcome.message;
    }
};

TEST(DoReadFieldRows, EveryRowOfTheValueList) {
    // Field numbers travel in hex, so row 10 reads 0A. Rows 14 to 16 show values that depend on
    // several sources and need more than one read. Row 11 and the rows outside 0 to 19 give
    // neither frames nor a message, unlike row 17, which explains itself.
    const std::vector<std::pair<int, Strings>> table{
        {0, {"710100"}},
        {10, {"71010A"}},
        {11, {}},
        {12, {"1500"}},
        {13, {"8100"}},
        {14, {"710101", "71010A"}},
        {15, {"710101", "71010A", "1B00"}},
        {16, {"1900", "71010A"}},
        {18, {"710100"}},
        {19, {"710101"}},
        {-1, {}},
        {20, {}},
    };
    for (const auto& [row, bodies] : table) {
        const CommandOutcome outcome = DoReadFieldRows(row);
        EXPECT_EQ(Bodies(outcome.rows), bodies) << row;
        EXPECT_TRUE(outcome.message.empty()) << row;
    }
    EXPECT_EQ(DoReadFieldRows(17).message, "write only");
    EXPECT_TRUE(DoReadFieldRows(17).rows.empty());
}

TEST_F(Fixture, RawAdminModeRowIsValidatedBeforeAnythingIsQueued) {
    // The first two characters are the option and the last two the timeout: "0105" is option 01
    // with timeout 05. A wrong length is reported before either part is looked at, and "02A0" gets
    // the message for its option.
    EXPECT_EQ(WriteRow(15, true, "0105"), Strings{"1A020105"});
    EXPECT_EQ(WriteRow(15, true, "000A"), Strings{"1A02000A"});
    EXPECT_EQ(MessageOf(15, true, "0111"), "invalid master timeout value");
    EXPECT_EQ(MessageOf(15, true, "010b"), "invalid master timeout value");
    EXPECT_EQ(MessageOf(15, true, "02A0"), "invalid master option");
    EXPECT_EQ(MessageOf(15, true, "010"), "invalid length");
    EXPECT_EQ(MessageOf(15, true, ""), "invalid length");
}

TEST_F(Fixture, RawMotorParameterChecksEachByteInOrder) {
    // C8 (200) is the highest open_time and open_confirm, 3C (60) the highest hold_time and
    // close_confirm. The refusals below go one over the limit in one byte at a time, so each
    // message names exactly that byte.
    EXPECT_EQ(WriteRow(17, true, "C83CC83C"), Strings{"1104C83CC83C"});
    // A short value is filled with zeros on the left to eight digits, so "5" lands in the last
    // byte, close_confirm.
    EXPECT_EQ(WriteRow(17, true, "5"), Strings{"110400000005"});
    EXPECT_EQ(MessageOf(17, true, "C93CC83C"), "invalid [open_time]");
    EXPECT_EQ(MessageOf(17, true, "C83DC83C"), "invalid [hold_time]");
    EXPECT_EQ(MessageOf(17, true, "C83CC93C"), "invalid [open_confirm]");
    EXPECT_EQ(MessageOf(17, true, "C83CC83D"), "invalid [close_confirm]");
    // A byte that is not hex gets the same message as one out of range.
    EXPECT_EQ(MessageOf(17, true, "1g3CC83C"), "invalid [open_time]");
}

TEST_F(Fixture, RawRowsOfFieldsSensorTypeAndDetection) {
    image.HandleField[1] = "11:";
    image.AdminMode = "0105";
    image.SensorDetection = "01";
    EXPECT_EQ(WriteRow(4, true, "Rack door"), Strings{Write("04", "Rack door")});
    // The summary uses the new field 01, not the one in the image. "10:" has administrator option
    // 0, mode 0105 gives 1, and detection 01 gives 00 after the comma: "01,00".
    EXPECT_EQ(WriteRow(1, true, "10:"), (Strings{Write("01", "10:"), Write("0A", "01,00")}));
    EXPECT_EQ(WriteRow(12, true, "1"), Strings{"130101"});
    // Only the exact word turns detection on; the summary follows what is sent.
    EXPECT_EQ(WriteRow(16, true, "enable"), (Strings{"170100", Write("0A", "11,01")}));
    EXPECT_EQ(WriteRow(16, true, "00"), (Strings{"170101", Write("0A", "11,00")}));
    EXPECT_EQ(WriteRow(16, true, "01"), (Strings{"170101", Write("0A", "11,00")}));
    EXPECT_TRUE(WriteRow(13, true, "x").empty());
    EXPECT_TRUE(WriteRow(18, true, "x").empty());
}

TEST_F(Fixture, AdministratorOptionKeepsTheModelCharacterOfField01) {
    image.HandleField[1] = "112";
    image.SensorDetection = "00";
    // Just the middle character of "112" changes, so model '2' survives. Switching the option off
    // also sends mode 00 with the timeout, and the summary shows 0 for both; switching it on sends
    // no mode frame.
    EXPECT_EQ(WriteRow(14, false, "unavailable"),
              (Strings{Write("01", "102"), Write("0A", "00,01"), "1A02000A"}));
    image.AdminMode = "0100";
    EXPECT_EQ(WriteRow(14, false, "available"),
              (Strings{Write("01", "112"), Write("0A", "11,01")}));
    EXPECT_EQ(WriteRow(14, true, "0"),
              (Strings{Write("01", "102"), Write("0A", "00,01"), "1A02000A"}));
    EXPECT_EQ(WriteRow(14, true, "1"), (Strings{Write("01", "112"), Write("0A", "11,01")}));
    // Detection that was not read counts as on in the summary, the same as "00".
    image.SensorDetection = "";
    EXPECT_EQ(WriteRow(14, true, "1"), (Strings{Write("01", "112"), Write("0A", "11,01")}));
    EXPECT_TRUE(WriteRow(14, true, "available").empty());
}

TEST_F(Fixture, DecodedRowsTranslateWords) {
    image.HandleField[1] = "11:";
    image.AdminMode = "0000";
    image.SensorDetection = "01";
    // The word replaces the first character alone: NumPad is 2, MiFARE is 0 and other text falls
    // back to 1. Unlike the raw write of this row, no summary follows.
    EXPECT_EQ(WriteRow(1, false, "NumPad"), Strings{Write("01", "21:")});
    EXPECT_EQ(WriteRow(1, false, "MiFARE"), Strings{Write("01", "01:")});
    EXPECT_EQ(WriteRow(1, false, "anything"), Strings{Write("01", "11:")});
    EXPECT_EQ(WriteRow(12, false, "Normal Close"), Strings{"130101"});
    // Sensor words must match in case too, and a mismatch is reported, where row 1 would fall back
    // to a default.
    EXPECT_EQ(MessageOf(12, false, "normal open"),
              "Invalid Sensor type: ([Normal Open] or [Normal Close])");
    // Text that merely contains "enable" switches the mode on, giving 01 and the timeout 0A; empty
    // text switches it off.
    EXPECT_EQ(WriteRow(15, false, "enable now"), (Strings{"1A02010A", Write("0A", "11,00")}));
    EXPECT_EQ(WriteRow(15, false, ""), (Strings{"1A02000A", Write("0A", "10,00")}));
    EXPECT_EQ(WriteRow(16, false, "disabled"), (Strings{"170101", Write("0A", "10,00")}));
    EXPECT_EQ(WriteRow(16, false, "enable"), (Strings{"170100", Write("0A", "10,01")}));
    // Row 16 ignores words it does not know, with no message.
    EXPECT_TRUE(WriteRow(16, false, "off").empty());
    EXPECT_EQ(WriteRow(18, false, "x"), Strings{"710100"});
    EXPECT_TRUE(WriteRow(17, false, "C83CC83C").empty());
    EXPECT_TRUE(WriteRow(-1, false, "x").empty());
}

TEST_F(Fixture, AValueThatCannotTravelIsRefusedWithNothingQueued) {
    // The carriage return is refused before a frame is built, and the message names the byte in
    // hex.
    const std::string message = MessageOf(5, false, std::string("a\rb"));
    EXPECT_NE(message.find("0x0D"), std::string::npos);
    // A typed "<0D>" reaches the handle as its four characters.
    EXPECT_EQ(WriteRow(5, false, "<0D>"), Strings{"610905<3C>0D>" + std::string(12, ' ')});
}

TEST_F(Fixture, AnEmptyPasswordValueIsRefusedInBothViews) {
    // With a password already in the image, the refusal below can come from nothing but the empty
    // input.
    image.HandleField[9] = "58203716";
    for (const bool raw : {false, true}) {
        EXPECT_EQ(MessageOf(9, raw, ""), UntypedPasswordMessage) << raw;
        EXPECT_EQ(WriteRow(9, raw, "11112222"), Strings{Write("09", "11112222")}) << raw;
    }
    // Other fields may still be written blank on purpose.
    EXPECT_EQ(WriteRow(7, false, ""), Strings{Write("07", "")});
}

TEST(WriteAllRows, ImageNeverReadIsRefused) {
    HandleBuffer image;
    const CommandOutcome outcome = WriteAllRows(image, 54);
    EXPECT_TRUE(outcome.rows.empty());
    EXPECT_FALSE(outcome.message.empty());
}

TEST(WriteAllRows, AnyValueItWouldSendUnreadRefusesItWithTheSameMessage) {
    // The message for an untouched image serves as the reference, so this test does not depend on
    // its wording.
    const std::string neverRead = WriteAllRows(HandleBuffer{}, 54).message;
    HandleBuffer heartbeatOnly; // one heartbeat reply fills field 00 alone
    heartbeatOnly.HandleField[0] = "LMID-03FC5F1E240";
    const CommandOutcome heartbeat = WriteAllRows(heartbeatOnly, 54);
    EXPECT_TRUE(heartbeat.rows.empty());
    EXPECT_EQ(heartbeat.message, neverRead);

    // Each entry clears one value of an otherwise complete image. The lambdas capture nothing,
    // which lets them convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)(HandleBuffer&)>> unread{
        {"field 00", [](HandleBuffer& image) { image.HandleField[0].clear(); }},
        {"field 09", [](HandleBuffer& image) { image.HandleField[9].clear(); }},
        {"field 0A", [](HandleBuffer& image) { image.HandleField[10].clear(); }},
        {"sensor type", [](HandleBuffer& image) { image.SensorMode.clear(); }},
        {"admin mode", [](HandleBuffer& image) { image.AdminMode.clear(); }},
        {"detection", [](HandleBuffer& image) { image.SensorDetection.clear(); }},
        {"slot 0", [](HandleBuffer& image) { image.CardSlot[0].clear(); }},
        {"slot 54", [](HandleBuffer& image) { image.CardSlot[54].clear(); }},
    };
    for (const auto& [what, forget] : unread) {
        HandleBuffer image = FullyReadImage();
        forget(image);
        const CommandOutcome outcome = WriteAllRows(image, 54);
        EXPECT_TRUE(outcome.rows.empty()) << what;
        EXPECT_EQ(outcome.message, neverRead) << what;
    }

    // Values Write All does not send need not have been read.
    HandleBuffer image = FullyReadImage();
    image.HandleField[11].clear();
    image.LastPresentedCard.clear();
    image.CardSlot[50].clear();
    image.CardSlot[55].clear();
    // 28 frames come before the slots: a write and a read for each of the 11 fields, and the same
    // for sensor type, admin mode and detection. Slots 0 to 49 add a pair each.
    EXPECT_EQ(WriteAllRows(image, 49).rows.size(), 28u + 2 * 50);
    EXPECT_EQ(WriteAllRows(image, 60).message, neverRead); // slot 50 would be sent
}

TEST(WriteAllRows, AValueThatCannotTravelRefusesTheWholeBatch) {
    HandleBuffer image = FullyReadImage();
    // The literal is split because a hex escape takes in all hex digits that follow; in one piece
    // "\x013FC5F00451E0E" would be a single oversized character.
    image.HandleField[3] = std::string("SN\x01") + "3FC5F00451E0E";
    const CommandOutcome outcome = WriteAllRows(image, 54);
    // Fields 00 to 02 are valid and come first, yet they are not queued either: the batch goes out
    // whole or not at all.
    EXPECT_TRUE(outcome.rows.empty());
    EXPECT_NE(outcome.message.find("0x01"), std::string::npos);
}

TEST(WriteAllRows, WritesTheImageBackWithAReadAfterEveryWrite) {
    HandleBuffer image = FullyReadImage();
    image.HandleField[0] = "LMID-03FC5F1E240";
    image.HandleField[1] = "10:";
    image.SensorMode = "01";
    image.CardSlot[3] = "12345678";
    image.CardSlot[50] = "87654321";
    const CommandOutcome outcome = WriteAllRows(image, 54);
    const Strings bodies = Bodies(outcome.rows);
    // 28 frames before the slots and a pair for each of the 55 slots, 28 + 110 = 138.
    ASSERT_EQ(bodies.size(), 138u);
    EXPECT_EQ(bodies[0], "610900LMID-03FC5F1E240");
    EXPECT_EQ(bodies[2], Write("01", "10:"));
    EXPECT_EQ(bodies[4], Write("02", ""));
    EXPECT_EQ(Strings(bodies.begin() + 22, bodies.begin() + 28),
              (Strings{"130101", "1500", "1A010000", "1B00", "170100", "1900"}));
    // The pair for slot n starts at index 28 + 2n. Slot numbers in a frame are hex, so slot 50
    // appears as 32 and slot 54 as 36.
    EXPECT_EQ(bodies[28 + 2 * 3], "41050312345678");
    EXPECT_EQ(bodies[28 + 2 * 50], "410532FFFFFFFF"); // administrator option off
    EXPECT_EQ(bodies.back(), "510136");

    // With the administrator option on, slot 50 sends the stored card instead of FFFFFFFF.
    image.HandleField[1] = "11:";
    EXPECT_EQ(Bodies(WriteAllRows(image, 54).rows)[28 + 2 * 50], "41053287654321");
    // A limit of 60 is cut to 54 and gives the same 138 frames; 49 is kept and ends with slot 31
    // hex.
    EXPECT_EQ(WriteAllRows(image, 60).rows.size(), 138u);
    EXPECT_EQ(WriteAllRows(image, 49).rows.back().body, "510131");
}

TEST(CardSlotButtons, SlotNumbersAreParsedStrictly) {
    struct Case {
        const char* text;
        std::optional<int> slot;
    };
    // A slot is exactly two ASCII digits from 00 to 54. The full-width digit is there because it
    // takes several bytes in UTF-8 and must not pass as a number.
    for (const Case& c : {Case{"00", 0}, Case{"07", 7}, Case{"54", 54}, Case{"55", {}},
                          Case{"99", {}}, Case{"7", {}}, Case{" 7", {}}, Case{"-1", {}},
                          Case{"0x", {}}, Case{"１", {}}, Case{"007", {}}}) {
        EXPECT_EQ(ParseSlotNumber(c.text), c.slot) << c.text;
    }
    EXPECT_EQ(Bodies(WriteCardSlotRows("07", "CAFE0001").rows),
              (Strings{"410507CAFE0001", "510107"}));
    EXPECT_EQ(Bodies(ReadCardSlotRows("54").rows), Strings{"510136"});
    // A card that is not eight characters long is ignored without a message, whether too short or
    // too long.
    EXPECT_TRUE(WriteCardSlotRows("07", "CAFE001").rows.empty());
    EXPECT_TRUE(WriteCardSlotRows("07", "CAFE001").message.empty());
    EXPECT_TRUE(WriteCardSlotRows("07", "CAFE00012").rows.empty());
    // A single character is treated as unfinished input and ignored, while two characters that
    // give no valid slot, such as "x7" or "60", bring a message.
    EXPECT_TRUE(ReadCardSlotRows("7").message.empty());
    EXPECT_FALSE(ReadCardSlotRows("x7").message.empty());
    EXPECT_TRUE(ReadCardSlotRows("x7").rows.empty());
    EXPECT_FALSE(WriteCardSlotRows("60", "CAFE0001").message.empty());
}

TEST(ConvertCardNumber, HexToDecimalAndItsLastEightCharacters) {
    // FFFFFFFF is 4294967295, ten digits, so the last eight drop the leading "42". 1A is 26,
    // shorter than eight, and stays whole.
    const CardConversion conversion = ConvertCardNumber("FFFFFFFF");
    EXPECT_EQ(conversion.decimal, "4294967295");
    EXPECT_EQ(conversion.lastEight, "94967295");
    EXPECT_EQ(ConvertCardNumber("1A").lastEight, "26");
}

} // namespace
} // namespace lokmar
