/*
 * Checks how a received line is split into its kind, command code and data, and how the number and
 * code are read from a frame that was sent. DecodeReplyFrame expects one whole line with its start
 * and end bytes and gives no result for anything else. A line that is framed correctly can still
 * lack usable data, so a caller has to look at repeatsCode and dataComplete before using it.
 * StoredFieldValue then turns the raw sixteen characters of a field into its value.
 */
#include "link/protocol/ReplyFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace lokmar {
namespace {

// Replies start with 0x02 0x11, the reverse of a command's 0x11 0x02, which is how an echoed
// command is told from a reply.
const std::string kStxDc1 = "\x02\x11";
const std::string kEnd = "\x03\r\n";

std::string reply(const std::string& middle) {
    return kStxDc1 + middle + kEnd;
}

TEST(ReplyFrame, ValueRepliesCarryTheirDataFromPosition9) {
    struct Case {
        std::string line;
        std::string code;
        std::string data;
    };
    // Positions count from 1: two start bytes and six characters fill 1 to 8. The code decides how
    // many characters follow: 2 for "15" and "19", 4 for "1B", 8 for the cards and 16 for a field.
    const Case cases[] = {
        {reply("151510"
               "01"),
         "15", "01"},
        {reply("191910"
               "00"),
         "19", "00"},
        {reply("1B1B10"
               "010A"),
         "1B", "010A"},
        {reply("515110"
               "1234ABCD"),
         "51", "1234ABCD"},
        {reply("818110"
               "FFFFFFFF"),
         "81", "FFFFFFFF"},
        {reply("717110"
               "LMID-1A2B3C4D5E6"),
         "71", "LMID-1A2B3C4D5E6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto decoded = DecodeReplyFrame(c.line);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, ReplyKind::Value);
        EXPECT_EQ(decoded->code, c.code);
        EXPECT_TRUE(decoded->repeatsCode);
        EXPECT_EQ(decoded->data, c.data);
        EXPECT_TRUE(decoded->dataComplete);
    }
}

TEST(ReplyFrame, ShortFieldReplyGivesTheSameData) {
    const std::string id = "LMID-1A2B3C4D5E6";
    const std::string full = reply("717110" + id);
    // The short form has the single byte 0x10 where the full form has the two characters "10".
    // That makes 26 bytes in place of 2 + 6 + 16 + 3 = 27, and the data start one position
    // earlier.
    const std::string shortForm = reply("7171\x10" + id);
    ASSERT_EQ(full.size(), 27u);
    ASSERT_EQ(shortForm.size(), 26u);
    const auto a = DecodeReplyFrame(full);
    const auto b = DecodeReplyFrame(shortForm);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data, id);
    EXPECT_EQ(b->data, id);
    EXPECT_TRUE(b->dataComplete);
}

TEST(ReplyFrame, RawByte10IsOnlyReplacedInFieldReplies) {
    // In a card reply position 7 is not interpreted: the data still start at position 9.
    const auto decoded = DecodeReplyFrame(reply("5151\020X1234ABCD"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->data, "1234ABCD");
}

TEST(ReplyFrame, WrongRepeatedCodeCarriesNoData) {
    // The code "71" is followed by "72" where it should be repeated. The line still decodes, but
    // its data are withheld so that they cannot be stored as a field value.
    const auto decoded = DecodeReplyFrame(reply("717210"
                                                "LMID-1A2B3C4D5E6"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code, "71");
    EXPECT_FALSE(decoded->repeatsCode);
    EXPECT_TRUE(decoded->data.empty());
}

TEST(ReplyFrame, ClockStatusAndAcknowledgements) {
    const auto accepted = DecodeReplyFrame(reply("1C9000"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->kind, ReplyKind::ClockStatus);
    EXPECT_TRUE(accepted->ClockAccepted());
    // Both answers are of the same kind; only the characters after "1C" tell them apart, "9000"
    // for accepted.
    const auto refused = DecodeReplyFrame(reply("1C8000"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ClockAccepted());

    // An acknowledgement carries the code twice and no data. "92" has the same shape but is not
    // among these codes, so it comes out as Other.
    for (const char* code : {"11", "13", "17", "1A", "1D", "41", "61"}) {
        const auto ack = DecodeReplyFrame(reply(std::string(code) + code + "00"));
        ASSERT_TRUE(ack) << code;
        EXPECT_EQ(ack->kind, ReplyKind::Acknowledgement) << code;
        EXPECT_TRUE(ack->data.empty());
    }
    const auto other = DecodeReplyFrame(reply("929200"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, ReplyKind::Other);
}

TEST(ReplyFrame, LinesThatAreNoReplyAreDropped) {
    // The decoder does not search for a start: one byte of noise in front is enough to drop the
    // line, so the caller must hand over lines that begin at the start bytes.
    const std::string notReplies[] = {
        "",
        "\r\n",
        "\021\002717110" + std::string(16, 'A') + kEnd,     // a command's start
        kStxDc1 + "717110" + std::string(16, 'A') + "\x03", // no CR LF
        kStxDc1 + "717110" + std::string(16, 'A') + "\n",   // LF alone
        "x" + reply("717110" + std::string(16, 'A')),       // noise before STX
    };
    for (const std::string& line : notReplies)
        EXPECT_FALSE(DecodeReplyFrame(line)) << line;
}

TEST(ReplyFrame, TruncatedDataIsMarkedIncomplete) {
    const auto decoded = DecodeReplyFrame(reply("515110"
                                                "1234"));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->dataComplete);
    // A card needs eight characters from position 9, but only seven bytes are left, and three of
    // them are the end bytes. They are included in the data, so incomplete data must not be taken
    // as a card.
    EXPECT_EQ(decoded->data, "1234\x03\r\n");
}

TEST(ReplyFrame, StoredFieldValue) {
    // Sixteen "F" mean an empty field, the same as sixteen blanks. The last case has fifteen and a
    // blank, so it is kept as ordinary text and only trimmed.
    EXPECT_EQ(StoredFieldValue("FFFFFFFFFFFFFFFF"), "");
    EXPECT_EQ(StoredFieldValue("  front         "), "front");
    EXPECT_EQ(StoredFieldValue(std::string(16, ' ')), "");
    EXPECT_EQ(StoredFieldValue("FFFFFFFFFFFFFFF "), "FFFFFFFFFFFFFFF");
}

TEST(ReplyFrame, NumberAndCodeOfTheFrameInFlight) {
    EXPECT_EQ(FrameIndexNumber("<11><02>710104<03><0D><0A>"), 4);
    EXPECT_EQ(FrameIndexNumber("<11><02>71010A<03><0D><0A>"), 10);
    EXPECT_EQ(FrameIndexNumber("<11><02>510136<03><0D><0A>"), 54);
    // This command has no number after its code, so the result is -1. The others are read as hex:
    // "36" gives 54.
    EXPECT_EQ(FrameIndexNumber("<11><02>1500<03><0D><0A>"), -1);
    EXPECT_EQ(FrameIndexNumber(""), -1);
    EXPECT_EQ(FrameCommandCode("<11><02>510136<03><0D><0A>"), "51");
    EXPECT_EQ(FrameCommandCode("<11><02>1B00<03><0D><0A>"), "1B");
}

} // namespace
} // namespace lokmar
