/*
 * Checks the command bodies sent to the handle, from the builder functions through to the exact
 * bytes on the wire. A builder returns either a text or an error with an empty text, so callers
 * have to look at ok() before they wrap the body. Numbers are written as two hex digits, field
 * values are brought to sixteen characters, and input that would shift or break the frame is
 * refused. The last tests wrap the bodies and turn the tokens into bytes.
 */
#include "link/protocol/HandleCommands.h"

#include "core/ByteText.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

// The body is built while the table is filled, so a failing builder shows up only when the loop
// reaches its row; the label tells which row that was.
struct BodyCase {
    const char* what;
    CommandBody built;
    std::string expected;
};

TEST(HandleCommands, BodiesMatchTheWireFormat) {
    const std::string blanks11(11, ' ');
    // Slot and field numbers go out in hex: slot 50 becomes "32" and field 10 becomes "0A". A
    // field value of 20 characters is cut to its first 16 without an error, whereas a card of the
    // wrong width is refused further down.
    const BodyCase cases[] = {
        {"read field 00", CmdReadField(0), "710100"},
        {"read field 10", CmdReadField(10), "71010A"},
        {"read field 0B", CmdReadField(11), "71010B"},
        {"read slot 0", CmdReadCardSlot(0), "510100"},
        {"read slot 50", CmdReadCardSlot(50), "510132"},
        {"read slot 54", CmdReadCardSlot(54), "510136"},
        {"write location", CmdWriteField(5, "front"), "610905front" + blanks11},
        {"write empty field", CmdWriteField(6, ""), "610906" + std::string(16, ' ')},
        {"long value is cut", CmdWriteField(4, "ABCDEFGHIJKLMNOPQRST"), "610904ABCDEFGHIJKLMNOP"},
        {"write card", CmdWriteCardSlot(7, "1234ABCD"), "4105071234ABCD"},
        {"empty a slot", CmdWriteCardSlot(54, "FFFFFFFF"), "410536FFFFFFFF"},
        {"sensor type", CmdWriteSensorMode("01"), "130101"},
        {"sensor detection", CmdWriteSensorDetection("00"), "170100"},
        {"motor parameter", CmdWriteMotorParameter("C83CC83C"), "1104C83CC83C"},
        {"admin mode on", CmdWriteAdminMode("01", "0A"), "1A02010A"},
        {"admin mode raw", CmdWriteAdminModeRaw("0105"), "1A010105"},
        {"clock", CmdSetClock("261205090703"), "1C06261205090703"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.built.ok()) << c.built.error;
        EXPECT_EQ(c.built.text, c.expected);
    }
}

TEST(HandleCommands, FixedBodies) {
    EXPECT_EQ(CmdReadSensorMode(), "1500");
    EXPECT_EQ(CmdReadLastCard(), "8100");
    EXPECT_EQ(CmdReadSensorDetection(), "1900");
    EXPECT_EQ(CmdReadAdminMode(), "1B00");
    EXPECT_EQ(CmdClockFollowUp(), "1D00");
    EXPECT_EQ(CmdHandleFactoryReset(), "9200");
}

TEST(HandleCommands, FieldWriteIsAlwaysSixteenCharactersOfData) {
    const CommandBody body = CmdWriteField(5, "front");
    ASSERT_TRUE(body.ok());
    // Six characters of command and field number come before the data. The sum holds for a value
    // without "<", because an escape makes the text longer than the data it stands for.
    EXPECT_EQ(body.text.size(), 6u + 16u);
    EXPECT_EQ(body.text.substr(6), std::string("front") + std::string(11, ' '));
}

TEST(HandleCommands, TypedEscapesStayLiteralCharacters) {
    // Nine characters typed by a user: padded as nine, each "<" written as its escape.
    const CommandBody body = CmdWriteField(4, "a<0D><0A>");
    ASSERT_TRUE(body.ok());
    // Padding is counted before escaping: nine typed characters plus seven blanks make 16.
    // Counting the escaped text instead would add too few blanks.
    EXPECT_EQ(body.text, "610904a<3C>0D><3C>0A>" + std::string(7, ' '));
}

TEST(HandleCommands, ControlAndNonAsciiBytesAreRefused) {
    // The bad byte is tried in field, card, administrator and clock values, since each builder has
    // to make the check itself. The zero byte needs the explicit length 3, or the string would end
    // at "a".
    const CommandBody cases[] = {
        CmdWriteField(4, "a\r\n"),
        CmdWriteField(4, std::string("a\0b", 3)),
        CmdWriteField(4, "caf\xC3\xA9"),
        CmdWriteField(4, "del\x7F"),
        CmdWriteCardSlot(1, "1234\x03"
                            "678"),
        CmdWriteAdminMode("01", "\x1F"),
        CmdSetClock("2612\n5090703"),
    };
    for (const CommandBody& body : cases) {
        EXPECT_FALSE(body.ok());
        EXPECT_TRUE(body.text.empty()) << body.text;
        EXPECT_NE(body.error.find("0x20-0x7E"), std::string::npos) << body.error;
    }
    const CommandBody refused = CmdWriteField(4, "a\r\n");
    EXPECT_NE(refused.error.find("CmdWriteField"), std::string::npos) << refused.error;
    // The position is counted within the value, not the whole body: in "a\r\n" the carriage return
    // is the second byte.
    EXPECT_NE(refused.error.find("0x0D at position 2"), std::string::npos) << refused.error;
}

TEST(HandleCommands, BlankAndTildeAreTheEdgesOfData) {
    // 0x20 and 0x7E are the first and last bytes allowed, so both must pass.
    const CommandBody body = CmdWriteField(2, " ~");
    ASSERT_TRUE(body.ok()) << body.error;
    EXPECT_EQ(body.text.substr(6, 2), " ~");
}

TEST(HandleCommands, NumbersOutsideTwoHexDigitsAreRefused) {
    EXPECT_FALSE(CmdReadField(-1).ok());
    EXPECT_FALSE(CmdReadField(256).ok());
    EXPECT_FALSE(CmdReadCardSlot(300).ok()); // would wrap to "2C" and read another slot
    EXPECT_FALSE(CmdWriteCardSlot(-5, "FFFFFFFF").ok());
    // 255 is the largest number that fits in two digits.
    EXPECT_EQ(CmdReadCardSlot(255).text, "5101FF");
    EXPECT_NE(CmdReadField(256).error.find("256"), std::string::npos);
}

// A card slot holds eight characters: another width would shift what the handle takes as the card.
TEST(HandleCommands, ACardIsEightCharacters) {
    // The last entry has six characters as typed, so it already fails on its length.
    for (const char* card : {"", "1234567", "123456789", "FF<03>"}) {
        const CommandBody body = CmdWriteCardSlot(50, card);
        EXPECT_FALSE(body.ok()) << card;
        EXPECT_NE(body.error.find("is not 8 characters long"), std::string::npos) << body.error;
    }
}

TEST(HandleCommands, HeartbeatAndProbeAreTheReadOfField00) {
    // The heartbeat is a ready-made text, while the read command is built. These comparisons keep
    // them equal, so a change to the field read or to the framing shows up here.
    EXPECT_EQ(LoopCmd, "<11><02>710100<03><0D><0A>");
    EXPECT_EQ(ProbeFrame, LoopCmd);
    EXPECT_EQ(WrapCommandFrame(CmdReadField(0).text).text, LoopCmd);
}

TEST(HandleCommands, ReadOfField00IsElevenExactBytes) {
    const std::string bytes = CMixXXtoString(WrapCommandFrame(CmdReadField(0).text).text);
    // Two start bytes, six characters and three end bytes make 11.
    EXPECT_EQ(bytes, std::string("\x11\x02\x37\x31\x30\x31\x30\x30\x03\x0D\x0A", 11));
}

TEST(HandleCommands, TypedEscapesReachTheWireAsCharacters) {
    const std::string bytes =
        CMixXXtoString(WrapCommandFrame(CmdWriteField(4, "a<0D><0A>").text).text);
    // The start bytes are in octal because a hex escape would run on into the digits "61". On the
    // wire each "<3C>" is a single "<" again, so the data are 16 bytes: nine typed and seven
    // blanks.
    EXPECT_EQ(bytes, "\021\002610904"
                     "a<0D><0A>       "
                     "\x03\r\n");
}

} // namespace
} // namespace lokmar
