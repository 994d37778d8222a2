/*
 * Checks how the fields read from a handle become database values: the column list, the
 * comma-separated card lists, and the link and card holder entries. Each test starts from the
 * filled buffer of readHandle(), changes the fields it is about and compares the results.
 */
#include "web/mirror/HandleRecord.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

HandleBuffer readHandle() {
    HandleBuffer handle;
    handle.HandleField[0] = "LMID-0000000007A";
    // Adjacent literals join, so the value is "019", which the first test expects to be stored as
    // "MiFARE".
    handle.HandleField[1] = "01"
                            "9";
    handle.HandleField[2] = "Model 9";
    handle.HandleField[4] = "Rack door A";
    handle.HandleField[5] = "front";
    handle.HandleField[9] = "123456";
    handle.HandleField[10] = "not stored";
    handle.SensorMode = "01";
    handle.SensorDetection = "00";
    handle.AdminMode = "0105";
    // FFFFFFFF stands for a slot without a card: it appears in the card lists but gives no link
    // and no card holder.
    for (auto& slot : handle.CardSlot) {
        slot = "FFFFFFFF";
    }
    return handle;
}

TEST(HandleRecord, ColumnsFollowTheImageAsRead) {
    HandleBuffer handle = readHandle();
    const ColumnValues columns = HandleColumns(handle);
    ASSERT_EQ(columns.size(), 12u);
    // Column names count from one while the fields count from zero: HandleField[1] goes to
    // field_data_2 and HandleField[9] to field_data_10.
    EXPECT_EQ(columns[0], (std::pair<std::string, std::string>{"field_data_2", "MiFARE"}));
    EXPECT_EQ(columns[1].second, "Model 9");
    EXPECT_EQ(columns[3], (std::pair<std::string, std::string>{"field_data_5", "Rack door A"}));
    EXPECT_EQ(columns[8], (std::pair<std::string, std::string>{"field_data_10", "123456"}));
    // This column is computed, not copied from HandleField[10]: AdminMode 0105 with
    // SensorDetection 00 gives "11,01".
    EXPECT_EQ(columns[9], (std::pair<std::string, std::string>{"field_data_11", "11,01"}));
    EXPECT_EQ(columns[10], (std::pair<std::string, std::string>{"sensor_mode", "01"}));
    EXPECT_EQ(columns[11].second, "FFFFFFFF,FFFFFFFF,FFFFFFFF,FFFFFFFF,FFFFFFFF");
}

TEST(HandleRecord, SummaryAndReaderTypeCases) {
    HandleBuffer handle = readHandle();
    handle.HandleField[1] = "10";
    handle.AdminMode = "0000";
    handle.SensorDetection = "01";
    EXPECT_EQ(OptionSummaryColumn(handle), "00,00");
    EXPECT_EQ(ReaderTypeColumn(handle.HandleField[1]), "Proximity");
    EXPECT_EQ(ReaderTypeColumn(""), "Proximity");
    handle.HandleField[1] = "";
    handle.AdminMode = "";
    handle.SensorDetection = "";
    EXPECT_EQ(OptionSummaryColumn(handle), ",00") << "values not read give empty characters";
}

TEST(HandleRecord, CardListsKeepSlotsNotReadAsEmptyEntries) {
    HandleBuffer handle = readHandle();
    handle.CardSlot[3] = "";
    handle.CardSlot[52] = "";
    handle.CardSlot[7] = "0BADCAFE";
    const std::string cards = CardDataColumn(handle, 54);
    // A limit of 54 includes slot 54, so there are 55 entries and 54 commas, empty slots included.
    EXPECT_EQ(std::count(cards.begin(), cards.end(), ','), 54);
    EXPECT_EQ(cards.substr(0, 36), "FFFFFFFF,FFFFFFFF,FFFFFFFF,,FFFFFFFF");
    EXPECT_NE(cards.find(",0BADCAFE,"), std::string::npos);
    // The list covers slots 50 to 54, so the empty slot 52 is its third entry.
    EXPECT_EQ(MasterCardColumn(handle), "FFFFFFFF,FFFFFFFF,,FFFFFFFF,FFFFFFFF");
    const std::string all = CardDataColumn(handle, 99);
    EXPECT_EQ(std::count(all.begin(), all.end(), ','), 55) << "never beyond slot 55";
}

TEST(HandleRecord, LinksAndCardHoldersOnlyForCards) {
    HandleBuffer handle = readHandle();
    handle.CardSlot[0] = "00000001";
    handle.CardSlot[7] = "0BADCAFE";
    handle.CardSlot[8] = "-";
    handle.CardSlot[9] = "ABC"; // not eight characters: linked, but no card holder
    handle.CardSlot[51] = "0BADCAFE";
    handle.CardSlot[55] = "55555555"; // beyond the administrator slots
    const std::vector<CardLink> links = CardLinks(handle, 55);
    // Slots 0, 7, 9 and 51 give links. The "-" in slot 8 and the card in slot 55 don't.
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].cardAddress, "00");
    EXPECT_EQ(links[1].cardAddress, "07");
    EXPECT_EQ(links[2].cardId, "ABC");
    EXPECT_EQ(links[3].table, CardTable::Master);
    // Addresses are two hex digits: slot 51 is 33.
    EXPECT_EQ(links[3].cardAddress, "33");
    EXPECT_EQ(links[3].cardId, "0BADCAFE");

    const std::vector<CardHolderCard> holders = CardHolderCards(handle, 55);
    // Slots 0, 7, 51 and 55 count here. 0BADCAFE appears twice, once for the user table and once
    // for the master table.
    ASSERT_EQ(holders.size(), 4u);
    EXPECT_EQ(holders[0].cardId, "00000001");
    EXPECT_EQ(holders[1].table, CardTable::User);
    EXPECT_EQ(holders[2].table, CardTable::Master);
    EXPECT_EQ(holders[3].cardId, "55555555");
    // The limit is inclusive: slots 0 and 7 remain.
    EXPECT_EQ(CardLinks(handle, 7).size(), 2u);
}

} // namespace
} // namespace lokmar
