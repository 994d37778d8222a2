#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ProgramDatabaseTest.h"
#include "ReachableBatch.h"
#include "core/AppSettings.h"
#include "db/ConnectedHandleWriters.h"
#include "db/DBConnectSettings.h"
#include "db/DbGate.h"
#include "db/ExecuteSQLNow.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;

const std::string kHandle = "A'B\";--";

// Each writer's batch run as one statement batch on the program's database, as the program's
// database thread runs it: tried again, as that thread does, when the window's short wait limits
// of ExecuteSQLNow meet a loaded machine's slow connect, so a dropped write is never passed off
// as the writer's.
void Run(const std::optional<SqlBatch>& batch) {
    if (batch && !test::ExecuteSQLNowOnceReachable(*batch, dbConnectSettings().ConnectionString)) {
        ADD_FAILURE() << "the batch of " << batch->front().text << " never ran";
    }
}
void UpdateHandleConnectedFieldOne(const std::string& field, const std::string& value,
                                   const std::string& handleId) {
    Run(HandleConnectedFieldBatch(field, value, handleId));
}
void UpdateHandleField(const std::string& field, const std::string& value,
                       const std::string& handleId) {
    Run(HandleFieldBatch(field, value, handleId));
}
void UpdateLinkCardToHandleOne(const std::string& address, const std::string& card,
                               const std::string& handleId) {
    Run(LinkCardToHandleBatch(address, card, handleId));
}
void UpdateLinkMasterToHandleOne(const std::string& address, const std::string& card,
                                 const std::string& handleId) {
    Run(LinkMasterToHandleBatch(address, card, handleId));
}
void UpdateCardDataToHandleConnectedOne(const std::string& handleId, const std::string& list) {
    Run(CardDataBatch(handleId, list));
}
void UpdateMasterCardDataToHandleConnectedOne(const std::string& handleId,
                                              const std::string& list) {
    Run(MasterCardDataBatch(handleId, list));
}

class WriterTest : public test::ProgramDatabaseTest {
protected:
    void insertConnectedRow(const std::string& handleId) {
        PgConnection connection(db.connectionString(), test::kTestWaitLimits);
        connection.exec({"INSERT INTO tbhandle_connected (handle_id) VALUES ($1)", {handleId}});
        connection.exec({"INSERT INTO tbhandle (handle_id) VALUES ($1)", {handleId}});
    }
    std::string query(const std::string& sql) { return QueryRows(db.connectionString(), sql); }
    // Every row of every table the writers touch.
    std::string snapshot() {
        std::string all;
        for (const char* table :
             {"tbhandle", "tbhandle_connected", "linkcardtohandle", "linkmastertohandle"}) {
            all += query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
        }
        return all;
    }
};

TEST_F(WriterTest, QuotesInHandleIdsAndCardsAreStoredVerbatim) {
    insertConnectedRow(kHandle);
    const std::string card = "12'4\"6;--";
    UpdateHandleConnectedFieldOne("field_data_5", "Rack 'A'; DROP TABLE tbuser", kHandle);
    UpdateHandleField("field_data_6", "front\"", kHandle);
    UpdateLinkCardToHandleOne("07", card, kHandle);
    UpdateLinkMasterToHandleOne("32", "'", kHandle);
    UpdateCardDataToHandleConnectedOne(kHandle, card + ",FFFFFFFF");
    UpdateMasterCardDataToHandleConnectedOne(kHandle, "M'1");

    EXPECT_EQ(
        query("SELECT handle_id, field_data_5, card_data, master_card FROM tbhandle_connected"),
        kHandle + "|Rack 'A'; DROP TABLE tbuser|" + card + ",FFFFFFFF|M'1\n");
    EXPECT_EQ(query("SELECT field_data_6 FROM tbhandle"), "front\"\n");
    EXPECT_EQ(query("SELECT card_id, handle_id, card_address FROM linkcardtohandle"),
              card + "|" + kHandle + "|07\n");
    EXPECT_EQ(query("SELECT card_id, handle_id, card_address FROM linkmastertohandle"),
              "'|" + kHandle + "|32\n");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT to_regclass('tbuser') IS NOT NULL"), "t");
}

TEST_F(WriterTest, GuardHandleIdsChangeNoRow) {
    for (const std::string guard : {"", "-", "FFFFFFFFFFFFFFFF"}) {
        insertConnectedRow(guard);
        PgConnection(db.connectionString(), test::kTestWaitLimits)
            .exec({"INSERT INTO linkcardtohandle VALUES ('11111111', $1, '01')", {guard}});
        const std::string before = snapshot();
        UpdateHandleConnectedFieldOne("field_data_5", "x", guard);
        UpdateHandleField("field_data_5", "x", guard);
        UpdateLinkCardToHandleOne("01", "22222222", guard);
        UpdateLinkMasterToHandleOne("32", "22222222", guard);
        UpdateCardDataToHandleConnectedOne(guard, "list");
        UpdateMasterCardDataToHandleConnectedOne(guard, "list");
        EXPECT_EQ(snapshot(), before) << "guard '" << guard << "'";
    }
}

TEST_F(WriterTest, LinkWrittenTwiceLeavesOneRowAndEmptyCardsLeaveNone) {
    UpdateLinkCardToHandleOne("05", "AAAAAAAA", "H1");
    UpdateLinkCardToHandleOne("05", "AAAAAAAA", "H1");
    UpdateLinkCardToHandleOne("06", "AAAAAAAA", "H1");
    UpdateLinkCardToHandleOne("05", "AAAAAAAA", "H2");
    EXPECT_EQ(query("SELECT card_address, card_id, handle_id FROM linkcardtohandle ORDER BY 3, 1"),
              "05|AAAAAAAA|H1\n06|AAAAAAAA|H1\n05|AAAAAAAA|H2\n");

    UpdateLinkCardToHandleOne("05", "BBBBBBBB", "H1");
    EXPECT_EQ(query("SELECT card_id FROM linkcardtohandle WHERE handle_id = 'H1' AND "
                    "card_address = '05'"),
              "BBBBBBBB\n");

    for (const std::string empty : {"FFFFFFFF", "", "-"}) {
        UpdateLinkMasterToHandleOne("33", "CCCCCCCC", "H1");
        UpdateLinkMasterToHandleOne("33", empty, "H1");
        EXPECT_EQ(query("SELECT * FROM linkmastertohandle"), "") << empty;
    }
}

TEST_F(WriterTest, ReaderTypeWordsAndColumnWhitelist) {
    insertConnectedRow("H1");
    struct Case {
        std::string value;
        std::string stored;
    };
    for (const auto& c : std::vector<Case>{{"0", "MiFARE"},
                                           {"1", "Proximity"},
                                           {"X", "Proximity"},
                                           {"0000000000000000", "0000000000000000"},
                                           {"", ""}}) {
        UpdateHandleConnectedFieldOne("field_data_2", c.value, "H1");
        UpdateHandleField("field_data_2", c.value, "H1");
        EXPECT_EQ(query("SELECT field_data_2 FROM tbhandle_connected"), c.stored + "\n");
        EXPECT_EQ(query("SELECT field_data_2 FROM tbhandle"), c.stored + "\n");
    }

    const std::string before = snapshot();
    for (const std::string field :
         {"card_data", "no_such_column", "field_data_5 = 'x' --", "\"field_data_5\"", ""}) {
        UpdateHandleField(field, "evil", "H1"); // card_data is no column of tbhandle
    }
    UpdateHandleConnectedFieldOne("field_data_12", "evil", "H1");
    EXPECT_EQ(snapshot(), before);

    UpdateHandleConnectedFieldOne("SENSOR_MODE", "01", "H1");
    EXPECT_EQ(query("SELECT sensor_mode FROM tbhandle_connected"), "01\n");
}

// Program text is one byte per character; a byte above 0x7F must not make a write fail.
TEST_F(WriterTest, EveryByteOfProgramTextIsStoredAndReadBack) {
    std::string everyByte;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    const SqlBatch batch{
        {"INSERT INTO tbevent (event_id, description) VALUES ($1, $2)", {"all", everyByte}},
        {"INSERT INTO tbevent (event_id, description) VALUES ($1, $2)", {"cafe", "caf\xE9"}}};
    ASSERT_TRUE(test::ExecuteSQLNowOnceReachable(batch, db.connectionString()));
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT description FROM tbevent WHERE "
                                                "event_id = 'all'"),
              everyByte);

    // The database holds proper text: a UTF-8 client (the web application) reads "café".
    PgConnection utf8(db.connectionString(), test::kTestWaitLimits);
    utf8.exec("SET client_encoding TO 'UTF8'");
    EXPECT_EQ(utf8.exec("SELECT description FROM tbevent WHERE event_id = 'cafe'").value(0, 0),
              "caf\xC3\xA9");
}

// A value with a NUL would reach the server cut at it: the batch is refused whole, nothing stored.
// The handle's own text is outside input the mirror must still store: its writers drop the NUL.
TEST_F(WriterTest, ValueHoldingANulIsRefusedNotStoredCut) {
    const std::string withNul("Rack\0; DROP", 11);
    const SqlBatch batch{
        {"INSERT INTO tbevent (event_id, description) VALUES ($1, $2)", {"ok", "before"}},
        {"INSERT INTO tbevent (event_id, description) VALUES ($1, $2)", {"nul", withNul}}};
    EXPECT_EQ(ExecuteSQLNow(batch, db.connectionString()), 0);
    EXPECT_EQ(query("SELECT count(*) FROM tbevent"), "0\n");

    insertConnectedRow("H1");
    UpdateHandleConnectedFieldOne("field_data_5", withNul, "H1");
    UpdateLinkCardToHandleOne("07", std::string("0BAD\0CAFE", 9), "H1");
    EXPECT_EQ(query("SELECT field_data_5 FROM tbhandle_connected"), "Rack; DROP\n");
    EXPECT_EQ(query("SELECT card_id FROM linkcardtohandle"), "0BADCAFE\n");

    PgConnection connection(db.connectionString(), test::kTestWaitLimits);
    try {
        connection.exec({"SELECT $1::text", {withNul}});
        ADD_FAILURE() << "a NUL in a value was passed on";
    } catch (const DbError& error) {
        EXPECT_NE(std::string(error.what()).find("NUL"), std::string::npos) << error.what();
    }
}

TEST_F(WriterTest, MissingRowIsNotCreated) {
    UpdateHandleConnectedFieldOne("sensor_mode", "00", "H9");
    UpdateHandleField("field_data_3", "model", "H9");
    UpdateCardDataToHandleConnectedOne("H9", "AAAAAAAA");
    EXPECT_EQ(snapshot(), "");
}

// "handle_id" is a column like any other: the row that has it is updated, none is inserted.
TEST_F(WriterTest, HandleIdFieldUpdatesTheExistingRowAndNeverInsertsOne) {
    UpdateHandleConnectedFieldOne("handle_id", "H1", "H1");
    UpdateHandleField("handle_id", "H1", "H1");
    EXPECT_EQ(snapshot(), "");

    insertConnectedRow("H1");
    UpdateHandleConnectedFieldOne("handle_id", "H2", "H1");
    UpdateHandleField("handle_id", "H3", "H1");
    EXPECT_EQ(query("SELECT handle_id FROM tbhandle_connected"), "H2\n");
    EXPECT_EQ(query("SELECT handle_id FROM tbhandle"), "H3\n");
}

TEST_F(WriterTest, UtilityIdentityTouchesNoDatabase) {
    appSettings().optLiteModeNoDB = 1;
    EXPECT_EQ(ExecuteSQLNow({{"SELECT broken syntax", {}}}, ""), 1);
    insertConnectedRow("H1");
    const std::string before = snapshot();
    UpdateHandleConnectedFieldOne("field_data_5", "x", "H1");
    UpdateLinkCardToHandleOne("01", "AAAAAAAA", "H1");
    UpdateCardDataToHandleConnectedOne("H1", "list");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WriterTest, ExecuteSqlNowRunsABatchAllOrNothing) {
    const SqlBatch good{
        {"INSERT INTO tbcomlog (com_io_id, input) VALUES ($1, $2)", {"1", "a"}},
        {"INSERT INTO tbcomlog (com_io_id, input) VALUES ($1, $2)", {"2", std::nullopt}}};
    EXPECT_TRUE(test::ExecuteSQLNowOnceReachable(good, db.connectionString()));
    EXPECT_EQ(query("SELECT com_io_id, input FROM tbcomlog ORDER BY 1"), "1|a\n2|<null>\n");

    const SqlBatch failing{{"DELETE FROM tbcomlog", {}},
                           {"INSERT INTO tbcomlog (com_io_id) VALUES ($1)", {"3"}},
                           {"INSERT INTO no_such_table VALUES (1)", {}}};
    EXPECT_EQ(ExecuteSQLNow(failing, db.connectionString()), 0);
    EXPECT_EQ(query("SELECT com_io_id FROM tbcomlog ORDER BY 1"), "1\n2\n");

    // One text is one statement: a second statement in it is refused, never run.
    EXPECT_EQ(
        ExecuteSQLNow({{"DELETE FROM tbcomlog; DELETE FROM tblogin", {}}}, db.connectionString()),
        0);
    EXPECT_EQ(query("SELECT count(*) FROM tbcomlog"), "2\n");

    DbLogin wrong = db.login();
    wrong.password = "wrong";
    EXPECT_EQ(ExecuteSQLNow(good, AdminConnectionTemplate(wrong)), 0);
    ProgramDbGate() = DbGate(); // the next case must try, not meet the wait
    EXPECT_EQ(ExecuteSQLNow(good, "Pwd={unterminated"), 0);
    // Without Server, Database and Uid nothing is connected, whatever the machine offers.
    ProgramDbGate() = DbGate();
    EXPECT_EQ(ExecuteSQLNow(good, ""), 0);
}

} // namespace
} // namespace lokmar
