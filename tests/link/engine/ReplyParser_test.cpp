/*
 * Feeds single reply lines to ReplyParser::DoAnalysis, each paired with the frame it answers, and
 * checks what changes. A reply carries a code and data but no field or slot number, so the number
 * comes from the answered frame. From there a value goes to the handle image in LinkWords, then to
 * the window, the buffer view and, outside lite mode, the store. The connection state and the
 * setHandle job decide whether store rows are written, which is why many tests set them before the
 * reply. LoadProgress shares the same words and window, so progress effects show up here as well.
 */
#include "LinkFakes.h"

#include "core/CodeText.h"
#include "link/engine/LoadProgress.h"
#include "link/engine/ReplyParser.h"
#include "link/protocol/FrameText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lokmar {
namespace {

using test::Reply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ReplyParserTest : public ::testing::Test {
protected:
    // Lite mode is on by default, so a test that expects store calls must first set
    // optLiteModeNoDB to 0.
    ReplyParserTest() {
        settings.msgConnected = "[LM71LMRF(0)] on COM[SerialPort]";
        settings.msgLoadProgress = "[LM71LMRF(0)] [ProgressPercentage]%";
        settings.optLiteModeNoDB = 1;
    }

    // The body is the command that was sent, without its framing: 510105 asks for slot 5, and
    // 710105 for field 5. An empty run stands for a read that belongs to no job, such as one from
    // a poll.
    void receive(const std::string& line, const std::string& body, const FrameRunPtr& run = {}) {
        AnsweredFrame answered = AnsweredFrame::Of(WrapCommandFrame(body).text);
        answered.run = run;
        parser.DoAnalysis(line, answered);
    }
    // Pads or cuts the value to the 16 characters of a field reply. Tests then expect the short
    // value back, so the parser has to trim the padding.
    void field(const std::string& nn, const std::string& value) {
        receive(Reply("71", (value + std::string(16, ' ')).substr(0, 16)), "7101" + nn);
    }

    LinkWords words;
    LinkSettings settings;
    test::RecordingMainWindow window;
    test::RecordingBufferView view;
    test::RecordingStore store;
    test::RecordingLog log;
    LoadProgress progress{words, settings, window, nullptr};
    // The parser is declared last because it is given the members above it, and members are built
    // in declaration order. The lambda supplies the port number that appears as COM3 in the
    // connection text.
    ReplyParser parser{words, settings, {window, &view, &store, log}, progress, [] { return 3; }};
};

// The first two members are set before the reply, answer is the reply's value, and the last two
// are expected afterwards.
struct FieldZeroCase {
    std::int16_t state;
    std::string storedId;
    std::string answer;
    std::int16_t expectedState;
    std::string expectedId;
};

// With an empty image, the first ID is announced through kStateHandleAnswered. A different ID
// while idle gives kStateNoHandle, although the new ID is already stored. A running full read
// keeps its state even when the ID changes. Sixteen F characters mean no ID, so the stored one is
// emptied.
TEST_F(ReplyParserTest, FieldZeroAnswersMoveTheConnectionState) {
    const FieldZeroCase cases[] = {
        {kStateIdle, "", "LMID-1", kStateHandleAnswered, "LMID-1"},
        {kStateIdle, "LMID-1", "LMID-2", kStateNoHandle, "LMID-2"},
        {kStateFullReadRunning, "LMID-1", "LMID-2", kStateFullReadRunning, "LMID-2"},
        // A handle swapped while the finished read waits for or is in its row write.
        {kStateFullReadDone, "LMID-1", "LMID-2", kStateNoHandle, "LMID-2"},
        {kStateWritingRow, "LMID-1", "LMID-2", kStateNoHandle, "LMID-2"},
        {kStateFullReadDone, "LMID-1", "LMID-1", kStateFullReadDone, "LMID-1"},
        {kStateIdle, "LMID-1", std::string(16, 'F'), kStateNoHandle, ""},
        {kStateNoHandle, "", "LMID-1", kStateNoHandle, "LMID-1"},
    };
    for (const auto& c : cases) {
        // Everything is reset for each row, since the state and ID left by one case would change
        // the next. HandleConnectionFlag is 1 so that no row counts as the first answer of a
        // connection.
        words = {};
        words.link.UpdateHandleConnectedFlag = c.state;
        words.link.HandleConnectionFlag = 1;
        words.handle.HandleField[0] = c.storedId;
        field("00", c.answer);
        EXPECT_EQ(words.link.UpdateHandleConnectedFlag, c.expectedState) << c.answer;
        EXPECT_EQ(words.handle.HandleField[0], c.expectedId) << c.answer;
    }
}

TEST_F(ReplyParserTest, FirstAnswerOfTheHeldHandleSetsTheHeartbeatWithoutAnnouncingItAgain) {
    // After the first full poll the image holds the ID and the state is idle; the next
    // heartbeat answer must not park the handle in state 6, where nothing reads it any more.
    settings.optConnectionHeartBeatInterval = "1500";
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    // Flag 0 makes the next answer the first one of this connection. It must set the flag to 1 and
    // replace the interval of 400 with the 1500 that the settings hold as text.
    words.link.HandleConnectionFlag = 0;
    words.link.LoopCmdInterval = 400;
    words.handle.HandleField[0] = "LMID-1";
    field("00", "LMID-1");
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(words.link.HandleConnectionFlag, 1);
    EXPECT_EQ(words.link.LoopCmdInterval, 1500);

    field("00", "LMID-1"); // a later heartbeat refreshes the connection text
    EXPECT_EQ(window.text("labUtility(16)"), "LMID-1 on COM3");
}

TEST_F(ReplyParserTest, HandleIdFillsTheResetPasswordRow) {
    field("00", "LMID-1");
    EXPECT_EQ(view.valueRows[0], "LMID-1");
    // Row 18 shows the ID after EncryptCodeText, while resetPassword receives it in plain form.
    EXPECT_EQ(view.valueRows[18], EncryptCodeText("LMID-1", 2));
    EXPECT_EQ(view.resetPassword, "LMID-1");
}

// The answer 11; gives model index 11, while a plain 1 gives index 0. The second answer goes
// through the same window on purpose: what the first one showed or hid has to be switched back,
// for example the door sensor frame.
TEST_F(ReplyParserTest, FieldOneGivesModelReaderAndOption) {
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    field("01", "11;");
    EXPECT_EQ(words.panel.ModelIndex, 11);
    EXPECT_EQ(view.valueRows[1], "Proximity");
    EXPECT_EQ(view.valueRows[14], "available");
    EXPECT_EQ(view.valueRows[19], "11");
    EXPECT_EQ(window.texts["frmUtilityMotorMode"], "Control Panel Information");
    EXPECT_FALSE(window.visible["frmDoorSensor"]);
    EXPECT_FALSE(window.enabled["cmdClear"]);
    EXPECT_FALSE(window.visible["frmUtilityK32(3)"]);
    for (const char* frame : {"frmUtilityK32(0)", "frmUtilityK32(1)", "frmUtilityK32(2)"}) {
        EXPECT_TRUE(window.visible[frame]) << frame;
    }

    field("01", "1");
    EXPECT_EQ(words.panel.ModelIndex, 0);
    EXPECT_EQ(window.texts["labUtility(0)"], "Handle ID");
    EXPECT_TRUE(window.visible["frmDoorSensor"]);
    // The model-specific code frames belong to models 9-11 only.
    for (const char* frame :
         {"frmUtilityK32(0)", "frmUtilityK32(1)", "frmUtilityK32(2)", "frmUtilityK32(3)"}) {
        EXPECT_FALSE(window.visible[frame]) << frame;
    }
}

TEST_F(ReplyParserTest, RawDataFormLeavesModelAndPanelAlone) {
    view.raw = true;
    field("01", "11;");
    // The test sets no model itself, so 9 is the value that was there before the reply. The raw
    // text, semicolon included, is still shown and stored.
    EXPECT_EQ(words.panel.ModelIndex, 9);
    EXPECT_EQ(view.valueRows[1], "11;");
    EXPECT_EQ(words.handle.HandleField[1], "11;");
}

TEST_F(ReplyParserTest, ShortFieldReplyFormGivesTheSameValue) {
    // Here one byte 0x10 follows the repeated code, where the longer form has the two characters 1
    // and 0. The literal is split after \x11 because a hex escape takes in all hex digits that
    // follow it.
    const std::string shortForm =
        std::string("\x02\x11") + "7171\x10" + "LMID-000A1B2C3D4" + "\x03\r\n";
    receive(shortForm, "710100");
    EXPECT_EQ(words.handle.HandleField[0], "LMID-000A1B2C3D4");
}

TEST_F(ReplyParserTest, ReplyIsStoredOnlyUnderAFrameOfItsOwnCode) {
    receive(Reply("71", "LMID-000A1B2C3D4"), "510105"); // field reply while a slot read waits
    receive(Reply("51", "12345678"), "710105");
    receive(Reply("51", "12345678"), "");
    // Index 5 is the number in the waiting frames, and index 0 is where a value would land if a
    // missing number were read as zero. Both must stay empty.
    EXPECT_THAT(words.handle.HandleField[0], IsEmpty());
    EXPECT_THAT(words.handle.HandleField[5], IsEmpty());
    EXPECT_THAT(words.handle.CardSlot[5], IsEmpty());
    EXPECT_THAT(words.handle.CardSlot[0], IsEmpty());
}

TEST_F(ReplyParserTest, ReplyThatDoesNotRepeatItsCodeStoresNothing) {
    words.handle.CardSlot[5] = "AAAAAAAA";
    words.progress.PollInProgress = 1;
    words.progress.PollCmdCount = 4;
    // The third argument replaces the repeated code, so the reply reads 51 then 52. The old slot
    // value stays and the reply is not counted as poll progress either.
    receive(Reply("51", "12345678", "52"), "510105");
    EXPECT_EQ(words.handle.CardSlot[5], "AAAAAAAA");
    EXPECT_EQ(words.progress.PollReplyCount, 0);
}

TEST_F(ReplyParserTest, NumberOutsideTheImageIsLoggedNeverUsed) {
    // Numbers in the body are hex: 20 is field 32 and 40 is slot 64, both past the end of the
    // image. Using them as an index would write outside the arrays.
    receive(Reply("71", "XXXXXXXXXXXXXXXX"), "710120");
    receive(Reply("51", "12345678"), "510140");
    EXPECT_THAT(log.errors, ElementsAre(::testing::StartsWith("DoAnalysisError|"),
                                        ::testing::StartsWith("DoAnalysisError|")));
    for (const auto& f : words.handle.HandleField) {
        EXPECT_TRUE(f.empty());
    }
    // The next line is parsed normally.
    receive(Reply("51", "12345678"), "510105");
    EXPECT_EQ(words.handle.CardSlot[5], "12345678");
}

TEST_F(ReplyParserTest, TruncatedReplyIsLoggedAndNotStored) {
    // The header is complete, but only four of the eight card digits arrive and the end byte 0x03
    // is absent. Such a line is logged, and the half number must not reach the slot.
    receive(std::string("\x02\x11") + "515110" + "1234" + "\r\n", "510105");
    EXPECT_TRUE(words.handle.CardSlot[5].empty());
    ASSERT_EQ(log.errors.size(), 1u);
}

TEST_F(ReplyParserTest, SlotFiftyFourEndsTheSequence) {
    words.handle.HandleField[0] = "LMID-1";
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    words.progress.ApplyInProgress = 1;
    words.progress.ApplyCmdCount = 10;
    words.progress.PollInProgress = 1;
    words.progress.PollCmdCount = 10;
    words.jobs.Proc_setHandleFlag = WebJobState::Queued;
    words.jobs.setHandleRun = MakeFrameRun("LMID-1");
    // Hex 36 is slot 54, the last read of a sequence. The run passed in is the same object the job
    // holds, which lets this reply move the job from Queued to ReadBack.
    receive(Reply("51", "FFFFFFFF"), "510136", words.jobs.setHandleRun);
    EXPECT_EQ(words.handle.CardSlot[54], "FFFFFFFF");
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::ReadBack);
    EXPECT_EQ(words.progress.ApplyInProgress, 0);
    EXPECT_EQ(words.progress.PollInProgress, 0);
    // Only one of ten counted commands was answered in this test, yet the text reads 100%, because
    // slot 54 closes the sequence whatever the counters say.
    EXPECT_EQ(window.texts["labUtility(5)"], "LMID-1 100%");
    EXPECT_THAT(window.enableUIInputsCalls, ElementsAre(true));
    EXPECT_EQ(view.initializationEnabled, 1);
}

// A setHandle job ends only at the reply to its own last read: the end of a poll, or of a run
// withdrawn from the link, is not its end.
TEST_F(ReplyParserTest, OnlyTheJobsOwnLastReadEndsTheJob) {
    words.jobs.setHandleRun = MakeFrameRun("LMID-1");
    const FrameRunPtr withdrawn = words.jobs.setHandleRun;
    // The second run carries the same handle ID as the job's run but is another object, so
    // comparing IDs would not be enough to tell them apart.
    const std::pair<const char*, FrameRunPtr> others[] = {
        {"a poll's read", nullptr}, {"another request's read", MakeFrameRun("LMID-1")}};
    for (const auto& [name, run] : others) {
        words.jobs.Proc_setHandleFlag = WebJobState::Queued;
        receive(Reply("51", "FFFFFFFF"), "510136", run);
        EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Queued) << name;
    }
    withdrawn->withdraw("another handle is on the link");
    // This is the job's own run, so only the withdrawal keeps the job from moving on.
    receive(Reply("51", "FFFFFFFF"), "510136", withdrawn);
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Queued) << "a withdrawn job's read";
}

// A poll also ends with the read of slot 54, so this reply can arrive when no full read is
// running. It must not report one as done.
TEST_F(ReplyParserTest, SlotFiftyFourInIdleStateLeavesTheStateIdle) {
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    receive(Reply("51", "FFFFFFFF"), "510136");
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
}

// Slot 7 goes to the card tables and slot 50 to the master tables. The view shows the slot number
// in decimal and an empty card as a dash, while the store gets the number in hex, 32 for slot 50,
// and FFFFFFFF unchanged.
TEST_F(ReplyParserTest, CardSlotsReachPanelBufferViewAndLinkTables) {
    settings.optLiteModeNoDB = 0;
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.handle.HandleField[0] = "LMID-1";
    receive(Reply("51", "FFFFFFFF"), "510107");
    receive(Reply("51", "0A0B0C0D"), "510132");
    EXPECT_EQ(view.cardRows[7], "07) -");
    EXPECT_EQ(view.cardRows[50], "50) 0A0B0C0D");
    EXPECT_THAT(store.calls,
                ElementsAre("UpdateLinkCardToHandleOne|07|FFFFFFFF|LMID-1",
                            "UpdateCardDataToHandleConnectedOne|LMID-1|cards",
                            "UpdateLinkMasterToHandleOne|32|0A0B0C0D|LMID-1",
                            "UpdateMasterCardDataToHandleConnectedOne|LMID-1|masters"));

    store.calls.clear();
    words.jobs.Proc_setHandleFlag = WebJobState::Queued; // a setHandle job writes its own rows
    receive(Reply("51", "11111111"), "510108");
    EXPECT_THAT(store.calls, IsEmpty());
}

// Replies that arrive while the connected row is written (a setCard's read-backs while a
// setHandle's read-back is stored) reach the mirror: that write took the image before them.
// During a full read they wait for the row written at its end.
TEST_F(ReplyParserTest, RepliesDuringTheRowWriteReachTheMirror) {
    settings.optLiteModeNoDB = 0;
    words.link.HandleConnectionFlag = 1;
    words.handle.HandleField[0] = "LMID-1";
    // The job and the three replies are the same in both cases; the state alone decides whether
    // rows are written.
    const std::pair<std::int16_t, bool> cases[] = {{kStateWritingRow, true},
                                                   {kStateFullReadRunning, false}};
    for (const auto& [state, written] : cases) {
        store.calls.clear();
        words.link.UpdateHandleConnectedFlag = state;
        words.jobs.Proc_setHandleFlag = WebJobState::StoringConnected;
        receive(Reply("51", "11111111"), "510103");
        field("06", "Zone 2");
        receive(Reply("15", "01"), "1500");
        if (written) {
            EXPECT_THAT(store.calls,
                        ElementsAre("UpdateLinkCardToHandleOne|03|11111111|LMID-1",
                                    "UpdateCardDataToHandleConnectedOne|LMID-1|cards",
                                    "UpdateHandleField|field_data_7|Zone 2|LMID-1",
                                    "UpdateHandleConnectedFieldOne|sensor_mode|01|LMID-1"));
        } else {
            EXPECT_THAT(store.calls, IsEmpty()) << state;
        }
        EXPECT_EQ(words.link.UpdateHandleConnectedFlag, state) << "the state is the writer's";
    }
}

TEST_F(ReplyParserTest, FieldRowsOfTheManagerIdentity) {
    settings.optLiteModeNoDB = 0;
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.link.HandleConnectionFlag = 1;
    words.handle.HandleField[0] = "LMID-1";
    // Column numbers are one higher than field numbers: field 05 goes to field_data_6. Field 0B
    // produces no row here.
    field("05", "front");
    field("0B", "v1.2");
    EXPECT_THAT(store.calls, ElementsAre("UpdateHandleField|field_data_6|front|LMID-1"));
}

TEST_F(ReplyParserTest, OptionSummaryAndSensorValues) {
    settings.optLiteModeNoDB = 0;
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    words.handle.HandleField[0] = "LMID-1";
    words.handle.HandleField[1] = "11;";
    receive(Reply("15", "01"), "1500");
    // The replies to 1B and 19 both write field_data_11, which goes from 11,00 to 11,01. The
    // second write builds on what the first reply left behind, so the order of these lines
    // matters.
    receive(Reply("1B", "0100"), "1B00");
    receive(Reply("19", "00"), "1900");
    EXPECT_EQ(words.handle.SensorMode, "01");
    EXPECT_EQ(view.valueRows[12], "Normal Close");
    EXPECT_EQ(view.valueRows[15], "enable");
    EXPECT_EQ(view.valueRows[16], "enable");
    EXPECT_THAT(store.calls,
                ElementsAre("UpdateHandleConnectedFieldOne|sensor_mode|01|LMID-1",
                            "UpdateHandleConnectedFieldOne|field_data_11|11,00|LMID-1",
                            "UpdateHandleConnectedFieldOne|field_data_11|11,01|LMID-1"));
}

TEST_F(ReplyParserTest, NoCardReportArmsTheAutoAssign) {
    window.enabled["Timer3"] = true;
    // A real card number must leave PresentedCardReady false. This has to run before the FFFFFFFF
    // report, which sets it to true.
    receive(Reply("81", "12345678"), "8100");
    EXPECT_FALSE(words.panel.PresentedCardReady);
    receive(Reply("81", "FFFFFFFF"), "8100");
    EXPECT_TRUE(words.panel.PresentedCardReady);
}

// A clock reply does not repeat its code: the second pair is a status, where 90 gives verifyResult
// 1 and 91 gives 2. The check for a repeated code must therefore not drop these lines.
TEST_F(ReplyParserTest, ClockStatus) {
    receive(std::string("\x02\x11") + "1C90" + "10" + "\x03\r\n", "1C06261205090703");
    EXPECT_EQ(words.panel.verifyResult, 1);
    receive(std::string("\x02\x11") + "1C91" + "10" + "\x03\r\n", "1C06261205090703");
    EXPECT_EQ(words.panel.verifyResult, 2);
}

TEST_F(ReplyParserTest, PasswordBoxesOfModels9To11) {
    words.panel.ModelIndex = 10;
    // Twelve digits are split six and six over boxes 4 and 5. The four-digit answer further down
    // goes to boxes 0 and 1 instead.
    field("09", "123456654321");
    EXPECT_EQ(window.texts["txtUtilityK32(4)"], "123456");
    EXPECT_EQ(window.texts["txtUtilityK32(5)"], "654321");
    // The lookup uses find because operator[] would insert an empty row and could not show that
    // row 9 was never written.
    EXPECT_TRUE(view.valueRows.find(9) == view.valueRows.end());
    field("09", "1234");
    EXPECT_EQ(window.texts["txtUtilityK32(0)"], "731590");
    EXPECT_EQ(window.texts["txtUtilityK32(1)"], "");
}

// The four lines have swapped start bytes, end after the first code, hold just a line end, or are
// empty. The waiting frame is a valid field read, so the line itself is the reason for the drop.
// Unlike a truncated reply, these leave no log entry.
TEST_F(ReplyParserTest, LinesThatAreNoReplyAreDropped) {
    for (const std::string& line : {std::string("\x11\x02"
                                                "7171"),
                                    std::string("\x02\x11"
                                                "71"),
                                    std::string("\r\n"), std::string()}) {
        receive(line, "710100");
    }
    EXPECT_TRUE(words.handle.HandleField[0].empty());
    EXPECT_THAT(log.errors, IsEmpty());
}

} // namespace
} // namespace lokmar
