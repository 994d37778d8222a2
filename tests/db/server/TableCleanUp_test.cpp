/*
 * Exercises the calls that empty tables or remove stale rows, each test on its own database with
 * the program's tables. The calls take no arguments and work on the connection in
 * dbConnectSettings(), which the base fixture points at that database; the tests fill and inspect
 * the tables through db.connectionString() directly, so their checks still work after the setting
 * has been spoilt. CleanUpDB reports failure by throwing DbError, while the other calls return a
 * text that starts with their own name and "Error=".
 */
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ProgramDatabaseTest.h"
#include "core/AppSettings.h"
#include "db/SchemaAdmin.h"
#include "db/TableCleanUp.h"

namespace lokmar {
namespace {

using test::QueryRows;
using test::RunSql;

class TableCleanUpTest : public test::ProgramDatabaseTest {
protected:
    // Puts exactly one row into each of the twelve tables that counts() reads, so a count is 1 for
    // a table left alone and 0 for an emptied one. A new table has to be added in both places and
    // in the expected texts.
    void fillEveryTable() {
        RunSql(db.connectionString(),
               "INSERT INTO tbhandle (handle_id) VALUES ('H1');"
               "INSERT INTO tbuser (card_id) VALUES ('C1');"
               "INSERT INTO linkcardtohandle VALUES ('C1', 'H1', '00');"
               "INSERT INTO tblogin (login_id) VALUES ('L1');"
               "INSERT INTO tbhandle_connected (handle_id) VALUES ('H1');"
               "INSERT INTO tbevent (event_id) VALUES ('E1');"
               "INSERT INTO request_response (transaction_id) VALUES ('T1');"
               "INSERT INTO transaction_history (transaction_id) VALUES ('T0');"
               "INSERT INTO tbcomlog (com_io_id) VALUES ('IO1');"
               "INSERT INTO tbmaster (card_id) VALUES ('M1');"
               "INSERT INTO linkmastertohandle VALUES ('M1', 'H1', '32');"
               "INSERT INTO tbconnection_status (handle_id) VALUES ('H1')");
    }
    // "table:count" for every base table, in letter order.
    std::string counts() {
        std::string text;
        for (const char* table :
             {"tbhandle", "tbuser", "linkcardtohandle", "tblogin", "tbhandle_connected", "tbevent",
              "request_response", "transaction_history", "tbcomlog", "tbmaster",
              "linkmastertohandle", "tbconnection_status"}) {
            // The table name is joined into the statement because an identifier cannot be passed
            // as a query parameter; the names are fixed in the list above. Every entry ends in a
            // space, the last one too, and the expected texts repeat it.
            text += std::string(table) + ":" +
                    test::QueryValue(db.connectionString(),
                                     std::string("SELECT count(*) FROM ") + table) +
                    " ";
        }
        return text;
    }
};

TEST_F(TableCleanUpTest, CleanUpEmptiesAllButLoginsAndConnectionStatus) {
    fillEveryTable();
    EXPECT_EQ(CleanUpDB(), "");
    EXPECT_EQ(counts(), "tbhandle:0 tbuser:0 linkcardtohandle:0 tblogin:1 tbhandle_connected:0 "
                        "tbevent:0 request_response:0 transaction_history:0 tbcomlog:0 "
                        "tbmaster:0 linkmastertohandle:0 tbconnection_status:1 ");
    EXPECT_EQ(CleanUpDB(), ""); // nothing left to delete
}

TEST_F(TableCleanUpTest, CleanUpHandsFailuresToTheCaller) {
    fillEveryTable();
    RunSql(db.connectionString(), "DROP TABLE tbmaster");
    EXPECT_THROW(CleanUpDB(), DbError);
    // Counting failed: nothing was emptied.
    EXPECT_EQ(test::QueryValue(db.connectionString(), "SELECT count(*) FROM tbhandle"), "1");
    // The second kind of failure: the connection itself cannot be made, where before a statement
    // failed. TearDown resets the settings, so the broken string does not reach the next test.
    dbConnectSettings().ConnectionString = "Server=127.0.0.1;Port=1;Uid=x;Pwd=y;";
    EXPECT_THROW(CleanUpDB(), DbError);
}

TEST_F(TableCleanUpTest, InitialDbOnConnectedEmptiesConnectedHandleAndComLogOnly) {
    fillEveryTable();
    EXPECT_EQ(InitialDBonConnected(), "");
    EXPECT_EQ(counts(), "tbhandle:1 tbuser:1 linkcardtohandle:1 tblogin:1 tbhandle_connected:0 "
                        "tbevent:1 request_response:1 transaction_history:1 tbcomlog:0 "
                        "tbmaster:1 linkmastertohandle:1 tbconnection_status:1 ");
    EXPECT_EQ(InitialDBonConnected(), "");
}

TEST_F(TableCleanUpTest, InitialDbOnConnectedFailureNamesTheLastStatement) {
    fillEveryTable();
    RunSql(db.connectionString(), "DROP TABLE tbcomlog");
    const std::string result = InitialDBonConnected();
    EXPECT_EQ(result.rfind("InitialDBonConnectedError=-2147467259,", 0), 0u) << result;
    // The text after "SQL=" is the statement that was running when the call failed. With tbcomlog
    // gone that is its count, and the row still present in tbhandle_connected shows that no
    // deletion was kept before the failure.
    EXPECT_TRUE(result.ends_with(",SQL=SELECT count(*) FROM tbcomlog")) << result;
    EXPECT_EQ(test::QueryValue(db.connectionString(), "SELECT count(*) FROM tbhandle_connected"),
              "1");

    DbLogin wrong = db.login();
    wrong.password = "not the password";
    dbConnectSettings().ConnectionString = AdminConnectionTemplate(wrong);
    const std::string refused = InitialDBonConnected();
    EXPECT_EQ(refused.rfind("InitialDBonConnectedError=-2147467259,", 0), 0u) << refused;
    // The server refuses the login, so no statement was reached and nothing follows "SQL=". The
    // reported error must not carry the password either.
    EXPECT_TRUE(refused.ends_with(",SQL=")) << refused;
    EXPECT_EQ(refused.find("not the password"), std::string::npos);
}

TEST_F(TableCleanUpTest, OrphanLinksGoKnownLinksStay) {
    // A link stays only if both its ends exist. For users C1/H1 stays, C9/H1 lacks the card and
    // C2/H9 the handle. For administrators M1/H1 stays and M1/H9 lacks the handle, while C1/H1
    // goes although C1 is a known user, because administrator links are checked against tbmaster.
    // The inserts succeed because no foreign key ties links to cards or handles.
    RunSql(db.connectionString(),
           "INSERT INTO tbhandle (handle_id) VALUES ('H1');"
           "INSERT INTO tbuser (card_id) VALUES ('C1'), ('C2');"
           "INSERT INTO tbmaster (card_id) VALUES ('M1');"
           "INSERT INTO linkcardtohandle VALUES ('C1', 'H1', '00'), ('C9', 'H1', '01'), "
           "('C2', 'H9', '00');"
           "INSERT INTO linkmastertohandle VALUES ('M1', 'H1', '32'), ('C1', 'H1', '33'), "
           "('M1', 'H9', '32')");
    EXPECT_EQ(DoCleanUpMasterLinkToHandle(), "");
    EXPECT_EQ(DoCleanUpUserLinkToHandle(), "");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT * FROM linkcardtohandle"), "C1|H1|00\n");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT * FROM linkmastertohandle"), "M1|H1|32\n");
}

TEST_F(TableCleanUpTest, OrphanCleanUpFailureGivesItsErrorText) {
    // Each call loses the card table it compares its links with, while the link tables themselves
    // remain.
    RunSql(db.connectionString(), "DROP TABLE tbuser, tbmaster");
    const std::string user = DoCleanUpUserLinkToHandle();
    const std::string master = DoCleanUpMasterLinkToHandle();
    EXPECT_EQ(user.rfind("DoCleanUpUserLinkToHandleError=-2147467259,", 0), 0u) << user;
    EXPECT_EQ(master.rfind("DoCleanUpMasterLinkToHandleError=-2147467259,", 0), 0u) << master;
}

// A card holder marked for deletion goes once no link names its card; an unmarked holder and a
// marked one still linked stay. The user and the administrator tables, each against its links.
TEST_F(TableCleanUpTest, MarkedHoldersGoOnceNoLinkNamesThem) {
    // U1 is marked and has no user link, so it goes; U2 is marked but linked; U3 is unmarked; U4
    // has NULL, which counts as unmarked. U1 also stands in tbmaster with an administrator link:
    // that link must not save the user row, and the administrator row must survive the user
    // clean-up.
    RunSql(db.connectionString(),
           "INSERT INTO tbuser (card_id, to_be_delete) VALUES ('U1', '1'), ('U2', '1'), "
           "('U3', '0'), ('U4', NULL);"
           "INSERT INTO linkcardtohandle VALUES ('U2', 'H1', '00');"
           "INSERT INTO tbmaster (card_id, to_be_delete) VALUES ('M1', '1'), ('M2', '1'), "
           "('M3', '0'), ('U1', '0');"
           "INSERT INTO linkmastertohandle VALUES ('M2', 'H1', '32'), ('U1', 'H1', '33')");
    EXPECT_EQ(DoCleanUpUserToBeDeleted(), "");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT card_id FROM tbuser ORDER BY 1"),
              "U2\nU3\nU4\n");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT card_id FROM tbmaster ORDER BY 1"),
              "M1\nM2\nM3\nU1\n")
        << "the user clean-up touches no administrator card";
    // Of the administrators only M1 is both marked and without a link. M2 is held by its link, M3
    // and U1 are not marked.
    EXPECT_EQ(DoCleanUpMasterToBeDeleted(), "");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT card_id FROM tbmaster ORDER BY 1"),
              "M2\nM3\nU1\n");
    // Once the job has rewritten the links without it, the linked holder goes too.
    RunSql(db.connectionString(), "DELETE FROM linkcardtohandle");
    EXPECT_EQ(DoCleanUpUserToBeDeleted(), "");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT card_id FROM tbuser ORDER BY 1"),
              "U3\nU4\n");
}

TEST_F(TableCleanUpTest, MarkedHolderCleanUpFailureGivesItsErrorText) {
    // Without the link tables nothing can tell whether a marked holder is still in use, so the
    // calls have to report an error instead of deleting.
    RunSql(db.connectionString(), "DROP TABLE linkcardtohandle, linkmastertohandle");
    const std::string user = DoCleanUpUserToBeDeleted();
    const std::string master = DoCleanUpMasterToBeDeleted();
    EXPECT_EQ(user.rfind("DoCleanUpUserToBeDeletedError=-2147467259,", 0), 0u) << user;
    EXPECT_EQ(master.rfind("DoCleanUpMasterToBeDeletedError=-2147467259,", 0), 0u) << master;
    EXPECT_NE(user.find("linkcardtohandle"), std::string::npos) << "the description says why";
}

} // namespace
} // namespace lokmar
