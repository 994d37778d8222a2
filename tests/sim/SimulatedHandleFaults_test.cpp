/*
 * Drives a simulated serial handle through an open port and checks how fault settings change the
 * bytes that come back. The tests set Faults through updateFaults, write command frames, and
 * compare what reaches the port with the handle's own log of received frames and sent writes. That
 * log carries the times, so delays are measured from the handle's records. It fills up while the
 * test runs, which is why the tests wait for a number of entries before they index it.
 */
#include "sim/SimTestSupport.h"

namespace lokmar::sim {
namespace {

// The literal is split after \x11 because a hex escape takes in all hex digits that follow it,
// here the 7 of 717110 onwards. The 10 is hexadecimal for the 16 characters of the ID.
const std::string idReply = "\x02\x11"
                            "717110LMID-0001A2B3C4D\x03\r\n";

TEST_F(SimOnPort, LatencyHoldsTheReplyBack) {
    handle_.updateFaults([](Faults& f) { f.latency = 300ms; });
    port_.Output(commandFrame("710100"));
    ASSERT_TRUE(handle_.waitForReceived(1, 30s));
    // The deadline counts from the logged arrival, so a slow start of the handle's thread does not
    // use up part of the 300 ms.
    EXPECT_EQ(readBefore(handle_.received()[0].at + 300ms), "") << "the reply came early";
    EXPECT_EQ(readLines(1), idReply);
    ASSERT_EQ(handle_.sent().size(), 1u);
    EXPECT_GE(handle_.sent()[0].at - handle_.received()[0].at, 300ms);
}

TEST_F(SimOnPort, SilenceForAllOrForChosenCommandCodes) {
    handle_.updateFaults([](Faults& f) { f.silentCodes = {"71"}; });
    port_.Output(commandFrame("710100"));
    port_.Output(commandFrame("510100"));
    // A reply to 710100 would have been the first line read, so finding the 51 reply here shows
    // that code 71 stayed silent.
    EXPECT_EQ(showBytes(readLines(1)), "<02><11>515108FFFFFFFF<03><0D><0A>");
    ASSERT_TRUE(handle_.waitForReceived(2, 30s));
    EXPECT_FALSE(handle_.received()[0].answered);

    handle_.updateFaults([](Faults& f) { f.silent = true; });
    port_.Output(commandFrame("510100"));
    ASSERT_TRUE(handle_.waitForReceived(3, 30s));
    // Nothing signals a withheld reply, so a wrong one gets 50 ms to show up before the buffer is
    // checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(port_.InBufferCount(), 0);
    EXPECT_FALSE(handle_.received()[2].answered);

    // A fresh Faults also clears silentCodes, which still holds 71 from the first step and would
    // leave this command unanswered.
    handle_.updateFaults([](Faults& f) { f = Faults{}; });
    EXPECT_EQ(ask("710100"), idReply);
}

TEST_F(SimOnPort, ASplitReplyArrivesInTwoWrites) {
    handle_.updateFaults([](Faults& f) {
        f.splitReply = true;
        f.splitAt = 10;
        f.splitGap = 200ms;
    });
    port_.Output(commandFrame("710100"));
    ASSERT_TRUE(handle_.waitForReceived(1, 30s));
    // Up to the gap, at most the first part has reached the port.
    const std::string first = readBefore(handle_.received()[0].at + 200ms);
    EXPECT_EQ(first, idReply.substr(0, first.size()));
    EXPECT_LE(first.size(), 10u) << "the second part came early";
    // The second read goes on where the first stopped, so the sum is the whole reply even if
    // nothing had arrived before the gap ended.
    EXPECT_EQ(first + readLines(1), idReply);
    ASSERT_TRUE(handle_.waitForSent(2, 30s));
    EXPECT_EQ(handle_.sent()[0].bytes, idReply.substr(0, 10));
    const auto sent = handle_.sent();
    // Both halves are scheduled from one instant; a late first write on a loaded machine can
    // shorten the measured gap, so only its order of size is checked.
    EXPECT_GE(sent[1].at - sent[0].at, 100ms);
}

TEST_F(SimOnPort, TheShortFieldReplyAndTheWrongRepeatedCode) {
    handle_.updateFaults([](Faults& f) { f.shortFieldReply = true; });
    // The length travels as the single byte 0x10 instead of the two characters "10", so this line
    // has 26 bytes where idReply has 27.
    EXPECT_EQ(showBytes(ask("710100")), "<02><11>7171<10>LMID-0001A2B3C4D<03><0D><0A>");
    handle_.updateFaults([](Faults& f) {
        f.shortFieldReply = false;
        f.wrongRepeatedCode = true;
    });
    // The normal answer repeats the code as 1919; with this fault the second 19 becomes 00.
    EXPECT_EQ(showBytes(ask("1900")), "<02><11>19000200<03><0D><0A>");
}

TEST_F(SimOnPort, NoiseAndASecondLineShareTheReplysWrite) {
    handle_.updateFaults([](Faults& f) {
        // The length is given because the second byte is zero, where a plain C string would end.
        f.noiseBefore = std::string("\xFF\x00", 2);
        f.secondLine = "\x02\x11"
                       "818108FFFFFFFF\x03\r\n";
        f.noiseAfter = "zz";
    });
    port_.Output(commandFrame("710100"));
    ASSERT_TRUE(handle_.waitForSent(1, 30s));
    const std::string all = readBytes(2 + 27 + 17 + 2);
    EXPECT_EQ(all, std::string("\xFF\x00", 2) + idReply +
                       "\x02\x11"
                       "818108FFFFFFFF\x03\r\nzz");
    EXPECT_EQ(handle_.sent().size(), 1u);
}

TEST_F(SimOnPort, UnaskedBytesAndTheClockStatus) {
    handle_.send("\x02\x11junk");
    EXPECT_EQ(readBytes(6), "\x02\x11junk");
    handle_.updateFaults([](Faults& f) { f.clockStatus = "91"; });
    EXPECT_EQ(showBytes(ask("1C06240229120000")), "<02><11>1C9100<03><0D><0A>");
}

TEST_F(SimOnPort, RepliesKeepTheOrderOfTheirCommands) {
    // All three frames go out in one write, so the handle has to find the frame borders itself.
    port_.Output(commandFrame("710100") + commandFrame("510100") + commandFrame("1500"));
    EXPECT_EQ(showBytes(readLines(3)), "<02><11>717110LMID-0001A2B3C4D<03><0D><0A>"
                                       "<02><11>515108FFFFFFFF<03><0D><0A>"
                                       "<02><11>15150200<03><0D><0A>");
    const auto frames = handle_.received();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_LE(frames[0].at, frames[1].at);
    EXPECT_LE(frames[1].at, frames[2].at);
}

} // namespace
} // namespace lokmar::sim
