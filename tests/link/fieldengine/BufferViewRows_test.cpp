/*
 * Exercises the text rows that show a HandleBuffer, in a raw view (second argument true) and a
 * decoded one, and the export of a traffic list to a sectioned text file. The row tests fill an
 * image by hand and compare single rows by index. The export tests write a real file in a
 * temporary folder and compare its full text, so line ends and the order of sections count.
 */
#include "link/fieldengine/BufferViewRows.h"

#include "link/fieldengine/TrafficExport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lokmar {
namespace {

// Lays the updates over a base. A row without an update keeps the base text, so the result alone
// cannot tell an untouched row from one set to that same text.
std::vector<std::string> Shown(const ValueRowUpdates& updates, ValueRows base = EmptyValueRows()) {
    for (int row = 0; row < kBufferViewRowCount; ++row) {
        if (updates[row]) {
            base[row] = *updates[row];
        }
    }
    return {base.begin(), base.end()};
}

TEST(BufferViewRows, EmptyImageInBothViews) {
    const HandleBuffer image;
    const ModelTable models;
    const auto raw = Shown(FieldValueRows(image, true, models));
    EXPECT_EQ(LabelRows(true)[1], "01) Antena/Admin./model");
    EXPECT_EQ(LabelRows(false)[1], "01) Antena type");
    for (int row : {0, 1, 2, 9, 10, 12, 13, 14, 19}) {
        EXPECT_EQ(raw[row], "") << row;
    }
    EXPECT_EQ(raw[11], std::string(25, '-'));
    EXPECT_EQ(raw[15], ",,,,,");
    EXPECT_EQ(raw[16], "00");
    EXPECT_EQ(raw[17], "-");
    EXPECT_EQ(raw[18], "-");

    const auto decoded = Shown(FieldValueRows(image, false, models));
    EXPECT_EQ(decoded[1], "MiFARE");
    EXPECT_EQ(decoded[12], "Normal Open");
    EXPECT_EQ(decoded[14], "unavailable");
    EXPECT_EQ(decoded[15], "disabled");
    EXPECT_EQ(decoded[16], "enable");
    EXPECT_EQ(decoded[19], ""); // left alone while field 01 is short

    for (const std::string& row : CardSlotRows(image, true, 54)) {
        EXPECT_EQ(row.size(), 4u) << row;
    }
}

TEST(BufferViewRows, Field01OfAProximityPanelModelInBothViews) {
    HandleBuffer image;
    // Each character of field 01 counts by itself: the first '1' shows as Proximity, the second as
    // available, and ':' is the model, since its code 58 less 48 for '0' gives 10.
    image.HandleField[1] = "11:";
    image.HandleField[9] = "731590731590";
    image.LastPresentedCard = "FFFFFFFF";
    ModelTable models;
    models.ModelParameter1[10] = "320A000A";
    models.ModelParameter2[10] = "1E0A000A";

    const auto decoded = Shown(FieldValueRows(image, false, models));
    EXPECT_EQ(decoded[1], "Proximity");
    EXPECT_EQ(decoded[14], "available");
    EXPECT_EQ(decoded[19], "10");
    EXPECT_EQ(decoded[17], "320A000A");
    EXPECT_EQ(decoded[13], "-");
    EXPECT_EQ(decoded[9], "************");

    const auto raw = Shown(FieldValueRows(image, true, models));
    EXPECT_EQ(raw[1], "11:");
    EXPECT_EQ(raw[14], "1");
    EXPECT_EQ(raw[19], ":");
    EXPECT_EQ(raw[13], "FFFFFFFF");
    EXPECT_EQ(raw[9], "************");

    image.SensorDetection = "01";
    EXPECT_EQ(Shown(FieldValueRows(image, false, models))[17], "1E0A000A");
    // '~' would give model 126 - 48 = 78, for which the row must show "-" instead of a parameter.
    image.HandleField[1] = "11~";
    EXPECT_EQ(Shown(FieldValueRows(image, false, models))[17], "-");
}

TEST(BufferViewRows, CardRowsAndTheirSplit) {
    HandleBuffer image;
    image.CardSlot[7] = "FFFFFFFF";
    image.CardSlot[8] = "12345678";
    // The limit is the highest slot, so 49 gives 50 rows; 70 is cut to 55 and gives 56.
    EXPECT_EQ(InitCardSlotRows(49).size(), 50u);
    EXPECT_EQ(InitCardSlotRows(49).back(), "49) -");
    EXPECT_EQ(InitCardSlotRows(70).size(), 56u);
    EXPECT_EQ(CardSlotRows(image, true, 54)[7], "07) FFFFFFFF");
    EXPECT_EQ(CardSlotRows(image, false, 54)[7], "07) ");
    EXPECT_EQ(CardSlotRows(image, false, 54)[8], "08) 12345678");
    EXPECT_EQ(SplitCardRow("07) FFFFFFFF").slot, "07");
    EXPECT_EQ(SplitCardRow("07) FFFFFFFF").card, "FFFFFFFF");
    EXPECT_EQ(SplitCardRow("07) -").card, "-");
    EXPECT_EQ(SplitCardRow("no separator").slot, "");
}

struct ExportFolder : ::testing::Test {
    test::TempFolder folder;
    std::string path = folder.file(kTrafficExportFileName);
    std::string Content() const { return test::ReadFile(path); }
};

TEST_F(ExportFolder, ShorterSecondExportLeavesNoOldKeysAndKeepsOtherSections) {
    ASSERT_TRUE(ExportTrafficList(path, {"l0", "l1", "l2", "l3", "l4"}));
    EXPECT_EQ(Content(), "[DEBUG]\r\n0=l0\r\n1=l1\r\n2=l2\r\n3=l3\r\n4=l4\r\n");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next export reads the file.
    std::ofstream(path, std::ios::app) << "[Other]\r\nkeep=1\r\n";
    ASSERT_TRUE(ExportTrafficList(path, {"n0", "n1", "n2"}));
    // The old section goes as a whole and the new one is appended, which is why [Other] now comes
    // first and keys 3 and 4 are gone.
    EXPECT_EQ(Content(), "[Other]\r\nkeep=1\r\n[DEBUG]\r\n0=n0\r\n1=n1\r\n2=n2\r\n");
}

// The traffic names every card the handle holds: a new export and one an older version left
// open to all are the program's account's alone.
TEST_F(ExportFolder, TheExportIsTheOwnersAlone) {
    ASSERT_TRUE(ExportTrafficList(path, {"5101330BADCAFE"}));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    ASSERT_TRUE(ExportTrafficList(path, {"5101330BADCAFE"}));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
}

TEST_F(ExportFolder, EmptyListCreatesNoFileAndALineBreakStaysOnOneLine) {
    // Having nothing to export counts as success; false is what a missing folder gives below.
    EXPECT_TRUE(ExportTrafficList(path, {}));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(ExportTrafficList(path, {"a\r\n[X]"}));
    // CR and LF each become a space. Left as they were, "[X]" would start a line and read as a
    // section of its own.
    EXPECT_EQ(Content(), "[DEBUG]\r\n0=a  [X]\r\n");
    EXPECT_FALSE(ExportTrafficList((folder / "missing" / "x.txt").string(), {"a"}));
}

} // namespace
} // namespace lokmar
