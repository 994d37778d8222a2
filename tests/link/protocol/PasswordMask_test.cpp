#include "link/protocol/PasswordMask.h"

#include "core/ByteText.h"
#include "link/protocol/HandleCommands.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

const std::string kStars(16, '*');

TEST(PasswordMask, WriteOfField09HidesTheValue) {
    const std::string frame = WrapCommandFrame(CmdWriteField(9, "12345678").text);
    EXPECT_EQ(MaskConfigPassword(frame), "<11><02>610909" + kStars + "<03><0D><0A>");
}

TEST(PasswordMask, ReplyToTheReadOfField09HidesTheData) {
    const std::string inFlight = WrapCommandFrame(CmdReadField(9).text);
    const std::string full = CStringToMixXX("\002\021717110"
                                            "123456654321    "
                                            "\x03\r\n");
    EXPECT_EQ(MaskConfigPassword(full, inFlight), "<02><11>717110" + kStars + "<03><0D><0A>");

    const std::string shortForm = CStringToMixXX("\002\0217171\x10"
                                                 "123456654321    \x03\r\n");
    EXPECT_EQ(MaskConfigPassword(shortForm, inFlight),
              "<02><11>7171<10>" + kStars + "<03><0D><0A>");
}

TEST(PasswordMask, PureTextStaysPure) {
    const std::string inFlight = WrapCommandFrame(CmdReadField(9).text);
    const std::string pure = CMixXXtoPureXX("<02><11>71711012345678        <03><0D><0A>");
    const std::string masked = MaskConfigPassword(pure, inFlight);
    EXPECT_EQ(masked, CMixXXtoPureXX("<02><11>717110" + kStars + "<03><0D><0A>"));
}

TEST(PasswordMask, OtherFramesAreUnchanged) {
    const std::string readField09 = WrapCommandFrame(CmdReadField(9).text);
    const std::string writeName = WrapCommandFrame(CmdWriteField(4, "rack 7").text);
    const std::string idReply = "<02><11>717110LMID-1A2B3C4D5E6<03><0D><0A>";
    EXPECT_EQ(MaskConfigPassword(readField09), readField09);
    EXPECT_EQ(MaskConfigPassword(writeName), writeName);
    EXPECT_EQ(MaskConfigPassword(idReply, WrapCommandFrame(CmdReadField(0).text)), idReply);
    EXPECT_EQ(MaskConfigPassword(idReply), idReply);
    // A card reply never carries the password, even with a field-09 read in flight.
    const std::string cardReply = "<02><11>51511012345678<03><0D><0A>";
    EXPECT_EQ(MaskConfigPassword(cardReply, readField09), cardReply);
}

} // namespace
} // namespace lokmar
