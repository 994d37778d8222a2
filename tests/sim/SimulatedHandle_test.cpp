/*
 * Checks the simulated handle's normal behaviour from outside: command frames go in through the
 * serial port, and the tests compare the reply line, the frame log and the stored state. A command
 * frame is 11 02, the command as text, then 03 0D 0A; a reply opens with 02 11 instead. The order
 * of commands within a test matters, because a write changes what later reads return. The last
 * test looks at the port links in the folder and sends nothing.
 */
#include "core/mSerialPortSearch.h"
#include "sim/SimTestSupport.h"

#include <gmock/gmock.h>

namespace lokmar::sim {
namespace {

using testing::ElementsAre;

TEST_F(SimOnPort, ReadOfFieldZeroIsElevenBytesAndDrawsTheIdReply) {
    // The two times enclose the whole exchange on the same clock the handle stamps with, so the
    // logged arrival must lie between them.
    const auto before = SimClock::now();
    port_.Output(commandFrame("710100"));
    const std::string reply = readLines(1);
    const auto after = SimClock::now();

    ASSERT_TRUE(handle_.waitForReceived(1, 30s));
    const auto frames = handle_.received();
    ASSERT_EQ(frames.size(), 1u);
    // Two opening bytes, six command characters and three closing bytes make the eleven.
    EXPECT_EQ(frames[0].bytes, std::string("\x11\x02\x37\x31\x30\x31\x30\x30\x03\x0D\x0A", 11));
    EXPECT_TRUE(frames[0].answered);
    EXPECT_GE(frames[0].at, before);
    EXPECT_LE(frames[0].at, after);

    EXPECT_EQ(showBytes(reply), "<02><11>717110LMID-0001A2B3C4D<03><0D><0A>");
    EXPECT_EQ(reply.size(), 27u);
}

TEST_F(SimOnPort, WritingFrontToFieldFiveStoresSixteenCharacters) {
    EXPECT_EQ(showBytes(ask("610905front           ")), "<02><11>616100<03><0D><0A>");
    EXPECT_EQ(handle_.received().at(0).bytes, "\x11\x02"
                                              "610905front" +
                                                  std::string(11, ' ') + "\x03\r\n");
    // The 11 blanks are part of the value: 5 + 11 = 16 characters, which the read below reports as
    // 10 hexadecimal.
    EXPECT_EQ(handle_.state().fields[5], "front" + std::string(11, ' '));
    EXPECT_EQ(showBytes(ask("710105")), "<02><11>717110front<20><20><20><20><20><20><20><20><20>"
                                        "<20><20><03><0D><0A>");
}

TEST_F(SimOnPort, SlotFiftyFourReadsAsFiveOneZeroOneThreeSix) {
    // The slot number travels in hexadecimal: 54 = 3 * 16 + 6, so the command ends in 36.
    handle_.updateState([](HandleState& s) { s.slots[54] = "0BADCAFE"; });
    EXPECT_EQ(showBytes(ask("510136")), "<02><11>5151080BADCAFE<03><0D><0A>");
    EXPECT_EQ(handle_.received().at(0).bytes, commandFrame("510136"));
}

TEST_F(SimOnPort, ClosingAndReopeningThePortKeepsTheHandle) {
    EXPECT_EQ(ask("710100").size(), 27u);
    port_.setPortOpen(false);
    EXPECT_FALSE(port_.PortOpen());
    port_.setPortOpen(true);
    EXPECT_EQ(ask("710100").size(), 27u);
    port_.setPortOpen(false);

    CommControl other(folder_.path()); // a second control, as the port probe has
    other.setCommPort(3);
    other.setPortOpen(true);
    other.Output(commandFrame("8100"));
    // Two asks came before this command, so its reply is the third write. It is awaited in the
    // handle's log and not read from the port.
    ASSERT_TRUE(handle_.waitForSent(3, 30s));
    EXPECT_EQ(handle_.received().size(), 3u);
    EXPECT_TRUE(handle_.running());
}

TEST_F(SimOnPort, StatesOfTheHandleTravelAsTheyAreKept) {
    // The odd codes 15, 19 and 1B read back what 13, 17 and 1A stored, so each read must follow
    // its write. A read reply gives the number of characters before the value: 02 for 01, 04 for
    // 010A.
    EXPECT_EQ(showBytes(ask("130101")), "<02><11>131300<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("1500")), "<02><11>15150201<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("170101")), "<02><11>171700<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("1900")), "<02><11>19190201<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("1A02010A")), "<02><11>1A1A00<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("1B00")), "<02><11>1B1B04010A<03><0D><0A>");
    // The state keeps the twelve digits after 1C06. The reply has the code once, followed by the
    // status 90.
    EXPECT_EQ(showBytes(ask("1C06240229120000")), "<02><11>1C9000<03><0D><0A>");
    EXPECT_EQ(showBytes(ask("1D00")), "<02><11>1D1D00<03><0D><0A>");
    handle_.presentCard("00C0FFEE");
    EXPECT_EQ(showBytes(ask("8100")), "<02><11>81810800C0FFEE<03><0D><0A>");
    const HandleState state = handle_.state();
    EXPECT_EQ(state.sensorType, "01");
    EXPECT_EQ(state.sensorDetection, "01");
    EXPECT_EQ(state.adminMode, "010A");
    EXPECT_EQ(state.clock, "240229120000");
}

TEST_F(SimOnPort, AFrameSentInPiecesIsAnsweredOnceComplete) {
    const std::string frame = commandFrame("710100");
    // The first four bytes are 11 02 and the characters 71. Without the end of the frame nothing
    // may be logged yet, and the pause gives a wrong entry time to appear.
    port_.Output(frame.substr(0, 4));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(handle_.received().size(), 0u);
    port_.Output(frame.substr(4));
    EXPECT_EQ(readLines(1).size(), 27u);
    EXPECT_EQ(handle_.received().size(), 1u);
}

TEST_F(SimOnPort, GarbageIsLoggedButNotAnsweredAndNoiseBeforeAFrameIsSkipped) {
    port_.Output("hello\r\n");
    port_.Output(commandFrame("7101")); // a field read without its number
    port_.Output("\x11\x02"
                 "710100\r\n"); // no ETX
    port_.Output("xx" + commandFrame("510100"));
    // The first line to arrive is already the answer to the fourth write, so the three before it
    // drew none.
    const std::string reply = readLines(1);
    EXPECT_EQ(showBytes(reply), "<02><11>515108FFFFFFFF<03><0D><0A>");
    ASSERT_TRUE(handle_.waitForReceived(4, 30s));
    const auto frames = handle_.received();
    EXPECT_FALSE(frames[0].answered);
    EXPECT_FALSE(frames[1].answered);
    EXPECT_FALSE(frames[2].answered);
    EXPECT_TRUE(frames[3].answered);
    // The skipped noise stays in the log, so the logged bytes are those that came in and not the
    // cleaned frame.
    EXPECT_EQ(frames[3].bytes, "xx" + commandFrame("510100"));
    EXPECT_EQ(handle_.sent().size(), 1u);
}

TEST_F(SimOnPort, TheLinkIsListedAsItsPortAndRemovedWithTheHandle) {
    EXPECT_THAT(EnumSerialPorts(folder_.path()), ElementsAre("COM3"));
    {
        SimulatedHandle second(folder_ / "dosdevices", 12);
        SimulatedHandle first(folder_ / "dosdevices", 1);
        // The ports are made in the order 3, 12, 1 and listed by number; sorted as text, COM12
        // would come before COM3.
        EXPECT_THAT(EnumSerialPorts(folder_.path()), ElementsAre("COM1", "COM3", "COM12"));
    }
    // Both handles are destroyed at the end of the block and take their links with them, while the
    // fixture's COM3 stays.
    EXPECT_THAT(EnumSerialPorts(folder_.path()), ElementsAre("COM3"));
}

} // namespace
} // namespace lokmar::sim
