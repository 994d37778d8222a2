#include "link/protocol/PasswordMask.h"

#include "core/ByteText.h"
#include "link/protocol/HandleCommands.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

const std::string kStars(16, '*');

std::string frameOf(const CommandBody& body) {
    return WrapCommandFrame(body.text).text;
}

TEST(PasswordMask, WriteOfField09HidesTheValue) {
    const std::string frame = frameOf(CmdWriteField(9, "12345678"));
    EXPECT_EQ(MaskConfigPassword(frame), "<11><02>610909" + kStars + "<03><0D><0A>");
}

// A field reply names no field: whatever it answers, its data never shows, in both reply forms.
TEST(PasswordMask, EveryFieldReplyHidesItsData) {
    const std::string full = CStringToMixXX("\002\021717110"
                                            "123456654321    "
                                            "\x03\r\n");
    EXPECT_EQ(MaskConfigPassword(full), "<02><11>717110" + kStars + "<03><0D><0A>");

    const std::string shortForm = CStringToMixXX("\002\0217171\x10"
                                                 "123456654321    \x03\r\n");
    EXPECT_EQ(MaskConfigPassword(shortForm), "<02><11>7171<10>" + kStars + "<03><0D><0A>");

    EXPECT_EQ(MaskConfigPassword("<02><11>717110LMID-1A2B3C4D5E6<03><0D><0A>"),
              "<02><11>717110" + kStars + "<03><0D><0A>");
    // A reply cut short keeps its trailer; only data bytes become "*".
    EXPECT_EQ(MaskConfigPasswordBytes("\002\021717110secret\r\n"), "\002\021717110******\r\n");
}

TEST(PasswordMask, PureTextStaysPure) {
    const std::string pure = CMixXXtoPureXX("<02><11>71711012345678        <03><0D><0A>");
    const std::string masked = MaskConfigPassword(pure);
    EXPECT_EQ(masked, CMixXXtoPureXX("<02><11>717110" + kStars + "<03><0D><0A>"));
}

TEST(PasswordMask, FramesThatCannotCarryThePasswordAreUnchanged) {
    const std::string frames[] = {
        frameOf(CmdReadField(9)), frameOf(CmdWriteField(4, "rack 7")),
        "<02><11>51511012345678<03><0D><0A>", // a card reply
        "<02><11>6161<03><0D><0A>",           // the acknowledgement of a field write
    };
    for (const std::string& frame : frames) {
        EXPECT_EQ(MaskConfigPassword(frame), frame);
    }
}

} // namespace
} // namespace lokmar
