// The manager identity against a simulated handle that misbehaves on every reply: noise ahead of
// it, split with a gap, a second line after it, bytes trailing it, or answering later than the
// waiting time. The mirror in PostgreSQL holds exactly the handle's values, and the configuration
// password stands in no file of the program folder.
#include "Catalogue.h"
#include "ManagerFolder.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace lokmar {
namespace {

using namespace road;

// Set as the handle's field 09, expected back in the database row, and searched for in the program
// folder at the end.
const std::string kPassword = "PW9sEcReT7";

struct FaultCase {
    const char* name;
    // Runs on the handle's faults before the handle starts, so the first reply is already faulty.
    std::function<void(sim::Faults&)> apply;
};

// GoogleTest finds this by argument lookup and shows the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Every file below the folder that holds the text, as raw bytes or in byte-text.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& text) {
    // The byte-text form of the searched text: 'P' is 0x50 and becomes <50>. The mask with 15
    // keeps the index within the 16 digits even where char is signed and the byte is above 7F.
    std::string pure;
    for (const char c : text) {
        static const char* hex = "0123456789ABCDEF";
        pure += std::string("<") + hex[(c >> 4) & 15] + hex[c & 15] + ">";
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        if (content.find(text) != std::string::npos || content.find(pure) != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

class FaultyHandleMirror : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyHandleMirror, MirrorHoldsExactlyTheHandlesValues) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    const std::string connection = db.connectionString();

    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    // Both log options are set before the program starts, so that the password search at the end
    // also covers what they make it write.
    WriteIniValue("DEBUG", "optEnableLog_RS485IO", "1", folder.file("Setting.ini"));
    WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder.file("Setting.ini"));
    writeDbConnect(folder, db);

    sim::HandleState state = configuredHandle();
    state.setField(0x09, kPassword);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, state);
    handle.updateFaults(GetParam().apply);
    handle.start();
    folder.start();

    const auto connectedRow = [&] {
        return test::QueryRows(connection,
                               "SELECT handle_id, field_data_2, field_data_3, field_data_4, "
                               "field_data_5, field_data_6, field_data_7, field_data_8, "
                               "field_data_10, field_data_11, master_card FROM tbhandle_connected");
    };
    // The columns are numbered one above the handle's fields: field 04, the name, stands in
    // field_data_5, and the password of field 09 in field_data_10. The query leaves out
    // field_data_9.
    const std::string expectedRow = kHandleId + "|MiFARE|Model 1|SN-0007|Rack door A|front|" +
                                    "Zone 1|Rack 7|" + kPassword +
                                    "|11,01|FFFFFFFF,0BADCAFE,FFFFFFFF,FFFFFFFF,FFFFFFFF\n";
    // This frame reads slot 54 (hex 36), the last of the full read. Without it there is no mirror
    // to compare, so the test ends here.
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 150s))
        << "no full read reached the handle";
    EXPECT_TRUE(waitFor([&] { return connectedRow() == expectedRow; }, 90s))
        << "tbhandle_connected: " << connectedRow();
    EXPECT_EQ(test::QueryValue(connection, "SELECT count(*) FROM tbhandle_connected"), "1");
    const std::string cards =
        test::QueryValue(connection, "SELECT card_data FROM tbhandle_connected");
    // Each card takes 8 characters and a comma, so entry 7 starts at 7 * 9 = 63, and two entries
    // with the comma between them are 17 long.
    EXPECT_EQ(cards.substr(63, 17), "0BADCAFE,00000001");
    // Only the ExtraLine case sends this text; a second line taken for card data would show up
    // here.
    EXPECT_EQ(cards.find("INJECTED"), std::string::npos);

    // The program is stopped before the search, so its files no longer change while they are read.
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
    EXPECT_EQ(filesHolding(fs::path(folder.file("")), kPassword), std::vector<std::string>{});
}

// A handle field holding a NUL byte (the rack, field 07, as the database's eighth column): the
// mirror is written with the byte dropped, and the log says so.
TEST(FaultyHandleField, ANulByteIsDroppedAndTheMirrorStillWritten) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    const std::string connection = db.connectionString();
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    WriteIniValue("DEBUG", "optEnableLog_Process", "1", folder.file("Setting.ini"));
    writeDbConnect(folder, db);

    sim::HandleState state = configuredHandle();
    // The length 7 keeps the bytes after the NUL: four letters, the NUL, a space and the digit.
    // With the NUL dropped, the row below reads "Rack 7".
    state.setField(0x07, std::string("Rack\0 7", 7));
    sim::SimulatedHandle handle(folder.dosdevices(), 7, state);
    handle.start();
    folder.start();

    const auto row = [&] {
        return test::QueryRows(
            connection, "SELECT handle_id, field_data_5, field_data_8 FROM tbhandle_connected");
    };
    EXPECT_TRUE(waitFor([&] { return row() == kHandleId + "|Rack door A|Rack 7\n"; }, 150s))
        << "tbhandle_connected: " << row();
    EXPECT_NE(folder.errorLog().find("NUL byte"), std::string::npos) << folder.errorLog();
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

// The text is joined from two literals because a hex escape takes in every hex digit that follows:
// written as one, \x11 would swallow the digits after it.
const std::string kInjected = std::string("\x02\x11") + "717110INJECTEDINJECTED\x03\r\n";

// The case names become part of the test names, so they must be unique and hold only letters and
// digits. The noise of the first case is given its length, 6, because it contains a NUL.
INSTANTIATE_TEST_SUITE_P(
    EveryReply, FaultyHandleMirror,
    ::testing::Values(
        FaultCase{"NoiseAhead",
                  [](sim::Faults& f) { f.noiseBefore = std::string("\r\n\x7f\x00zz", 6); }},
        FaultCase{"SplitWithAGap",
                  [](sim::Faults& f) {
                      f.splitReply = true;
                      f.splitAt = 7;
                      f.splitGap = std::chrono::milliseconds(60);
                  }},
        FaultCase{"ExtraLine", [](sim::Faults& f) { f.secondLine = kInjected; }},
        FaultCase{"TrailingBytes", [](sim::Faults& f) { f.noiseAfter = "zz"; }},
        FaultCase{"LaterThanTheWait",
                  [](sim::Faults& f) { f.latency = std::chrono::milliseconds(170); }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace lokmar
