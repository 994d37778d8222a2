/*
 * Passes command bodies straight to answerCommand and compares the whole reply, or its absence,
 * with what the fixture's HandleState and ReplyShape call for. No port or thread takes part.
 * Commands that write change the fixture's state and later reads build on it, so the order of the
 * asks within a test matters.
 */
#include "sim/HandleResponder.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar::sim {
namespace {

// Builds the reply to an accepted write: the code, its repetition and length 00 for no data, so
// ack("61") is 02 11, "616100", 03, CR, LF.
std::string ack(const std::string& code) {
    return "\x02\x11" + code + code + "00\x03\r\n";
}

class Responder : public testing::Test {
protected:
    // What one command stores is there for the next, while GoogleTest builds a new fixture, and so
    // a fresh state, for each test.
    std::optional<std::string> ask(const std::string& body) {
        return answerCommand(body, state_, shape_);
    }
    HandleState state_;
    ReplyShape shape_;
};

TEST_F(Responder, FieldReadAnswersTheTwentySevenByteForm) {
    state_.setField(0, "LMID-0001A2B3C4D");
    // The literal is cut after \x11 because a hex escape swallows every hex digit behind it. The
    // 27 bytes are 2 for the start, 4 for the code sent twice, 2 for the length "10" (hexadecimal
    // for 16), 16 of text and 3 for the end.
    EXPECT_EQ(ask("710100"), std::string("\x02\x11"
                                         "717110LMID-0001A2B3C4D\x03\r\n"));
    EXPECT_EQ(ask("710100")->size(), 27u);
    EXPECT_EQ(ask("71010B"), "\x02\x11"
                             "717110" +
                                 UnsetField + "\x03\r\n");
}

TEST_F(Responder, ShortFieldReplyCarriesTheSingleByteSixteen) {
    state_.setField(4, "Rack door A");
    shape_.shortFieldReply = true;
    // The length is one byte of value 16 here instead of two characters, hence 26 bytes.
    EXPECT_EQ(ask("710104"), std::string("\x02\x11"
                                         "7171\x10"
                                         "Rack door A     \x03\r\n"));
    EXPECT_EQ(ask("710104")->size(), 26u);
}

TEST_F(Responder, WrittenFieldsReadBackAsSent) {
    // The 09 counts pairs of characters: 2 for the field number and 16 of text make 18, or 9
    // pairs.
    EXPECT_EQ(ask("610905front           "), ack("61"));
    EXPECT_EQ(state_.fields[5], "front           ");
    EXPECT_EQ(state_.fieldText(5), "front");
    EXPECT_EQ(ask("710105"), "\x02\x11"
                             "717110front           \x03\r\n");
    // The field number is hexadecimal: 0A is field 10.
    EXPECT_EQ(ask("61090A01,01           "), ack("61"));
    EXPECT_EQ(state_.fieldText(10), "01,01");
}

TEST_F(Responder, CardSlotsZeroToFiftyFive) {
    // Slot numbers are hexadecimal: 36 is 3 * 16 + 6 = 54, 37 is the last slot, 55, and 38 would
    // be 56, past the end.
    EXPECT_EQ(ask("510136"), "\x02\x11"
                             "515108FFFFFFFF\x03\r\n");
    EXPECT_EQ(ask("41053612AB34CD"), ack("41"));
    EXPECT_EQ(ask("510136"), "\x02\x11"
                             "51510812AB34CD\x03\r\n");
    EXPECT_EQ(ask("410536FFFFFFFF"), ack("41"));
    EXPECT_EQ(state_.slots[54], EmptySlot);
    EXPECT_TRUE(ask("510137").has_value());
    EXPECT_FALSE(ask("510138").has_value());
}

TEST_F(Responder, OptionValuesWriteAndRead) {
    EXPECT_EQ(ask("1500"), "\x02\x11"
                           "151502"
                           "00\x03\r\n");
    EXPECT_EQ(ask("130101"), ack("13"));
    EXPECT_EQ(ask("1500"), "\x02\x11"
                           "151502"
                           "01\x03\r\n");

    EXPECT_EQ(ask("170101"), ack("17"));
    EXPECT_EQ(ask("1900"), "\x02\x11"
                           "191902"
                           "01\x03\r\n");

    EXPECT_EQ(ask("1A02010A"), ack("1A"));
    EXPECT_EQ(ask("1B00"), "\x02\x11"
                           "1B1B04"
                           "010A\x03\r\n");
    EXPECT_EQ(ask("1A020012345678"), ack("1A"));
    EXPECT_EQ(state_.adminTimeout, "12345678");
    EXPECT_EQ(ask("1A01010A"), ack("1A"));
    EXPECT_EQ(state_.adminMode, "010A");

    EXPECT_EQ(ask("11040A141E28"), ack("11"));
    EXPECT_EQ(state_.motorParameter, "0A141E28");

    state_.lastPresentedCard = "00C0FFEE";
    EXPECT_EQ(ask("8100"), "\x02\x11"
                           "818108"
                           "00C0FFEE\x03\r\n");
}

TEST_F(Responder, ClockAnswersItsStatus) {
    EXPECT_EQ(ask("1C06240131235959"), "\x02\x11"
                                       "1C9000\x03\r\n");
    EXPECT_EQ(state_.clock, "240131235959");
    shape_.clockStatus = "91";
    EXPECT_EQ(ask("1C06240131235959"), "\x02\x11"
                                       "1C9100\x03\r\n");
    EXPECT_EQ(ask("1D00"), ack("1D"));
}

TEST_F(Responder, WrongRepeatedCodeReplacesPositionsFiveAndSix) {
    shape_.wrongRepeatedCode = true;
    // Bytes five and six would otherwise repeat the 51; length and data stay correct.
    EXPECT_EQ(ask("510100"), "\x02\x11"
                             "510008FFFFFFFF\x03\r\n");
}

TEST_F(Responder, FactoryResetKeepsOnlyTheIdentityOfTheHardware) {
    state_.setField(0, "LMID-1");
    state_.setField(1, "013");
    state_.setField(3, "SN-42");
    state_.setField(4, "Name");
    state_.setField(11, "V2.1");
    state_.slots[3] = "12345678";
    state_.sensorType = "01";
    EXPECT_EQ(ask("9200"), ack("92"));
    EXPECT_EQ(state_.fields[0], UnsetField);
    EXPECT_EQ(state_.fields[4], UnsetField);
    EXPECT_EQ(state_.fieldText(1), "013");
    EXPECT_EQ(state_.fieldText(3), "SN-42");
    EXPECT_EQ(state_.fieldText(11), "V2.1");
    EXPECT_EQ(state_.slots[3], EmptySlot);
    EXPECT_EQ(state_.sensorType, "00");
}

TEST_F(Responder, StaysSilentOnWhatAHandleDoesNotKnow) {
    const HandleState before = state_;
    // The bodies break the form in different ways: cut short or too long, field 0C past the last
    // one, lower-case hex digits, 15 characters of text instead of 16, a sensor value of 02, a
    // letter in the clock digits.
    for (const char* body : {"",
                             "71",
                             "7101",
                             "71010",
                             "7101000",
                             "71010C",
                             "71010a",
                             "7101 0",
                             "6109050123456789ABCDE",
                             "510138",
                             "4105001234567",
                             "130102",
                             "1701",
                             "1104XYZ",
                             "11040a141e28",
                             "1A0202",
                             "1C0624013123595A",
                             "1C06",
                             "1500X",
                             "9201",
                             "7201"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(ask(body).has_value());
    }
    EXPECT_EQ(state_.fields, before.fields);
    EXPECT_EQ(state_.sensorType, before.sensorType);
}

} // namespace
} // namespace lokmar::sim
