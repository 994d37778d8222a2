/*
 * Follows a command from its sender into the queue: the text is normalised to byte-text, joined
 * with a waiting time into one item and appended, or handed to the emulation ring while that is
 * running. The global appSettings() supplies the default wait and switches logging and emulation,
 * so the tests set it before they send. A refused send returns false and leaves the queue as it
 * was, with the reason going to the error log.
 */
#include "link/queue/CommandQueue.h"

#include "../../core/LogFolderFixture.h"
#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/DebugLog.h"
#include "link/protocol/HandleCommands.h"
#include "link/queue/CommandQueueItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lokmar {
namespace {

const std::string kReadField00Item = "T0400:<11><02>710100<03><0D><0A>";

class CommandQueueTest : public testing::LogFolderFixture {
protected:
    std::vector<std::string> Items() const { return {queue.items().begin(), queue.items().end()}; }
    // The file name holds the same day and hour as the stamp in the expected log line, so this
    // depends on the fixture keeping the time fixed.
    std::string ErrorLog() const { return test::ReadFile(folder.file("2026120509_Debug.ini")); }

    CommandQueue queue;
};

TEST_F(CommandQueueTest, QueuesItemsInTheSameFormForEverySender) {
    struct Case {
        const char* what;
        std::string cmd;
        std::string respTime;
        std::string optCmdResponseTime1;
        std::string item;
    };
    // The setting counts just where the requested time is "0": a request of 50 with a setting of
    // 400 gives T0050, while a request of 0 with a setting of 1500 gives T1500.
    const Case cases[] = {
        {"escaped digits are normalised", "<11><02>7101<30><30><03><0D><0A>", "400", "400",
         kReadField00Item},
        {"raw bytes are written as byte-text",
         "\x11\x02"
         "710100\x03\r\n",
         "400", "400", kReadField00Item},
        {"short time gets leading zeros", std::string(LoopCmd), "50", "400",
         "T0050:<11><02>710100<03><0D><0A>"},
        {"0 takes the setting", std::string(LoopCmd), "0", "400", kReadField00Item},
        {"0 takes a changed setting", std::string(LoopCmd), "0", "1500",
         "T1500:<11><02>710100<03><0D><0A>"},
        {"upper bound", std::string(LoopCmd), "9999", "400", "T9999:<11><02>710100<03><0D><0A>"},
        {"lower bound", std::string(LoopCmd), "1", "400", "T0001:<11><02>710100<03><0D><0A>"},
        {"blanks are written as escapes", "<11><02>610905front           <03><0D><0A>", "400",
         "400",
         "T0400:<11><02>610905front<20><20><20><20><20><20><20><20><20><20><20><03><0D><0A>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new queue per case keeps the size at 1 and makes the head the item of this case.
        CommandQueue fresh;
        appSettings().optCmdResponseTime1 = c.optCmdResponseTime1;
        EXPECT_TRUE(fresh.SendDirectCmd(c.cmd, c.respTime));
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(*fresh.head(), c.item);
    }
}

TEST_F(CommandQueueTest, SendHandleCommandWrapsTheBody) {
    EXPECT_TRUE(queue.SendHandleCommand("710100"));
    // The slot number goes into the body as two hex digits: 54 is 0x36, hence 510136.
    EXPECT_TRUE(queue.SendHandleCommand(CmdReadCardSlot(54)));
    EXPECT_EQ(Items(),
              (std::vector<std::string>{kReadField00Item, "T0400:<11><02>510136<03><0D><0A>"}));
}

TEST_F(CommandQueueTest, TypedEscapesInAValueReachTheWireAsCharacters) {
    // The typed "<" is stored as <3C>, so decoding yields that character again and not a line end.
    // The value has 9 characters and is padded with 7 blanks to 16.
    ASSERT_TRUE(queue.SendHandleCommand(CmdWriteField(4, "a<0D><0A>")));
    const auto item = ParseCommandQueueItem(*queue.head());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->frame, "<11><02>610904a<3C>0D><3C>0A><20><20><20><20><20><20><20><03><0D><0A>");
    // The way the link timer turns the frame into bytes for the port.
    const std::string wire = CPureXXtoBytes(CMixXXtoPureXX(item->frame));
    // Octal escapes stop after three digits, so the 6 after \002 stays a character of its own; a
    // hex escape would swallow it.
    EXPECT_EQ(wire, "\021\002610904a<0D><0A>       \x03\r\n");
}

TEST_F(CommandQueueTest, WaitingTimesThatFourDigitsCannotCarryAreRefusedAndLogged) {
    appSettings().optEnableLog_Process = 1;
    EXPECT_FALSE(queue.SendDirectCmd(LoopCmd, "10000"));
    appSettings().optCmdResponseTime1 = "00";
    EXPECT_FALSE(queue.SendDirectCmd(LoopCmd, "0")); // the setting gives a wait of 0 ms
    appSettings().optCmdResponseTime1 = "400";
    for (const char* respTime : {"", "-5", "abc", "4.5", "400ms"})
        EXPECT_FALSE(queue.SendDirectCmd(LoopCmd, respTime)) << respTime;
    EXPECT_TRUE(queue.empty());
    // One refusal for 10000, one for the setting "00" and five from the list make 7.
    EXPECT_EQ(logCounters().ErrorLogCounter, 7);

    const std::string log = ErrorLog();
    EXPECT_NE(log.find("2026-Dec-05 09:07:03  0001=9999)   FormCommunication   SendDirectCmdError."
                       "the waiting time 10000 ms is outside 1-9999; nothing was queued"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the waiting time 0 ms is outside 1-9999"), std::string::npos) << log;
    EXPECT_NE(log.find("the waiting time \"\" is not a whole number"), std::string::npos) << log;
}

TEST_F(CommandQueueTest, RefusedBodiesAreNotQueuedAndAreLogged) {
    appSettings().optEnableLog_Process = 1;
    // A real CR byte inside a value is refused, unlike the typed text <0D>, which passes as plain
    // characters.
    EXPECT_FALSE(queue.SendHandleCommand(CmdWriteField(4, "a\r\n")));
    // 300 is 0x12C, three hex digits where the body has room for two.
    EXPECT_FALSE(queue.SendHandleCommand(CmdReadCardSlot(300)));
    EXPECT_TRUE(queue.empty());
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("SendHandleCommandError.CmdWriteField: the value holds the byte 0x0D"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SendHandleCommandError.CmdReadCardSlot: the number 300"), std::string::npos)
        << log;
}

TEST_F(CommandQueueTest, FirstInFirstOut) {
    int changes = 0;
    queue.setChangedListener([&changes] { ++changes; });
    queue.SendHandleCommand(CmdReadField(1));
    queue.SendHandleCommand(CmdReadField(2));
    // append() takes a finished item as it is, so the prefix has to be part of the text here.
    queue.append("T1000:" + std::string(LoopCmd));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(*queue.head(), "T0400:<11><02>710101<03><0D><0A>");
    EXPECT_EQ(queue.takeHead(), "T0400:<11><02>710101<03><0D><0A>");
    EXPECT_EQ(queue.takeHead(), "T0400:<11><02>710102<03><0D><0A>");
    EXPECT_EQ(queue.takeHead(), "T1000:<11><02>710100<03><0D><0A>");
    EXPECT_FALSE(queue.takeHead());
    EXPECT_EQ(queue.head(), nullptr);
    // Three additions and three removals give 6; taking from the empty queue does not notify.
    EXPECT_EQ(changes, 6);

    queue.SendHandleCommand(CmdReadField(3));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    // One more addition and one clear() raise the count from 6 to 8.
    EXPECT_EQ(changes, 8);
}

TEST_F(CommandQueueTest, EmulationRingTakesCommandsInsteadOfTheQueue) {
    appSettings().EmuMode = 1;
    queue.emulationRing().Start();
    EXPECT_TRUE(queue.SendDirectCmd("<11><02>7101<30><30><03><0D><0A>", "400"));
    // While the ring runs, the queue holds just the slot number as text and the ring holds the
    // frame. The index moves on before storing, so the first command lands in slot 1.
    EXPECT_EQ(Items(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(queue.emulationRing().slot(1), "<11><02>710100<03><0D><0A>");

    // These 299 sends fill slots 2 to 300. The next one wraps to slot 0, and the queue then has 1
    // + 299 + 1 = 301 entries.
    for (int i = 2; i <= 300; ++i)
        queue.SendHandleCommand(CmdReadSensorMode());
    EXPECT_EQ(queue.emulationRing().EmuCmdRingIndex, 300);
    queue.SendHandleCommand(CmdReadLastCard());
    EXPECT_EQ(queue.emulationRing().EmuCmdRingIndex, 0);
    EXPECT_EQ(queue.emulationRing().slot(0), "<11><02>8100<03><0D><0A>");
    EXPECT_EQ(queue.items().back(), "0");
    EXPECT_EQ(queue.size(), 301u);

    // A waiting time is checked before the command goes anywhere.
    EXPECT_FALSE(queue.SendDirectCmd(LoopCmd, "10000"));
    // The refused command used up no slot.
    EXPECT_EQ(queue.emulationRing().EmuCmdRingIndex, 0);
}

TEST(EmulationRing, NeverWritesOutsideItsSlots) {
    EmulationRing ring;
    ring.EmuCmdRingMax = 1000; // the words are public; a larger maximum must not overrun
    ring.EmuCmdRingIndex = 300;
    // Advancing from 300 would give 301, which the raised maximum allows but the slots do not, so
    // the store falls back to slot 0.
    EXPECT_EQ(ring.Store("a"), 0);
    ring.EmuCmdRingIndex = -7;
    // A negative index also falls back to slot 0, where "b" replaces "a".
    EXPECT_EQ(ring.Store("b"), 0);
    EXPECT_EQ(ring.slot(0), "b");
}

} // namespace
} // namespace lokmar
