/*
 * Runs the schema routines against real PostgreSQL databases: the check for the twelve tables, the
 * creation of missing ones, the clearing, and the writing of a first web login. Each test brings
 * its own database into some state with plain SQL, calls a routine with a DbLogin, and then reads
 * the catalogue or the rows back over a separate connection. The check, create and initial
 * routines report through a string, empty for success and beginning "Error :" for failure. They
 * also depend on process-wide connection settings and web login defaults, which tests change, so
 * the fixture sets both again before each of its tests.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Catalogue.h"
#include "TestServer.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"
#include "db/WebLoginDefaults.h"

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;
using test::RunSql;
using test::TestDatabase;
using test::testServer;

// A file that cannot be opened raises no error here: the result is an empty string, and the
// comparison with the dumped catalogue is what fails.
std::string expectedSchema() {
    std::ifstream in(LOKMAR_SOURCE_DIR "/tests/db/server/expected_schema.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A login role of its own whose name needs quoting, owner of the test's database.
class TestRole {
public:
    // Roles belong to the whole server, so the process id keeps parallel test programs apart. Two
    // TestRole objects alive at once in one process would clash over the name. The quotes, braces
    // and semicolon are characters that SQL or a connection string could misread if left unquoted.
    TestRole() : name_("Own\"er'" + std::to_string(getpid())), password_("r;o{l}e'\"pw") {
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        admin.exec("CREATE ROLE " + admin.quoteIdentifier(name_) + " LOGIN PASSWORD " +
                   admin.quoteLiteral(password_));
    }
    // PostgreSQL refuses to drop a role that still owns a database, so the owned database has to
    // be gone before this runs. The exception is swallowed because one leaving a destructor would
    // end the test program.
    ~TestRole() {
        try {
            PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
            admin.exec("DROP ROLE IF EXISTS " + admin.quoteIdentifier(name_));
        } catch (const std::exception&) {
        }
    }
    const std::string& name() const { return name_; }
    const std::string& password() const { return password_; }

private:
    std::string name_;
    std::string password_;
};

class SchemaAdminTest : public ::testing::Test {
protected:
    // Later tests store a ConnectionString or blank the web login defaults, and both outlive the
    // test that set them.
    void SetUp() override {
        dbConnectSettings() = {};
        // The web login a new database starts with comes from the shipped settings only.
        LoadWebLoginDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    }

    // Creates all twelve tables, then drops the named ones.
    void createAllBut(const std::vector<std::string>& dropped) {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(myDBCreate(db.login()), "");
        for (const auto& table : dropped) {
            RunSql(db.connectionString(), "DROP TABLE " + table);
        }
    }

    // GoogleTest builds a new fixture object for each test, so no test sees another's tables.
    TestDatabase db;
};

TEST(SchemaAdminOwnerTest, EmptyDatabaseGetsAllTwelveTablesOwnedByTheLoginRole) {
    // Declared before the database, so that it is destroyed after it and no longer owns it when
    // the role is dropped.
    TestRole role;
    TestDatabase db;
    {
        PgConnection admin(db.connectionString(), test::kTestWaitLimits);
        admin.exec("ALTER DATABASE " + admin.quoteIdentifier(db.name()) + " OWNER TO " +
                   admin.quoteIdentifier(role.name()));
        // Lets the role create tables in public whatever rights the server gives there by default.
        admin.exec("GRANT ALL ON SCHEMA public TO PUBLIC");
    }
    const DbLogin login{testServer().host, db.name(),         role.name(),
                        role.password(),   testServer().port, kPostgreSqlDriver};

    // A database without tables passes the check even though all twelve letters are missing. A
    // missing table becomes an error once other tables exist, as the cases further down show.
    EXPECT_EQ(myDBTest(login), "");
    EXPECT_EQ(MissingTableLetters(login), "ABCDEFGHIJKL");
    EXPECT_EQ(myDBCreate(login), "");
    EXPECT_EQ(myDBTest(login), "");
    EXPECT_EQ(MissingTableLetters(login), "");
    EXPECT_EQ(test::DumpCatalogue(db.connectionString(), role.name()), expectedSchema());
    // Created in letter order A-L.
    EXPECT_EQ(QueryRows(db.connectionString(),
                        "SELECT relname FROM pg_class WHERE relkind = 'r' AND relnamespace = "
                        "'public'::regnamespace ORDER BY oid"),
              "tbhandle\ntbuser\nlinkcardtohandle\ntblogin\ntbhandle_connected\ntbevent\n"
              "request_response\ntransaction_history\ntbcomlog\ntbmaster\n"
              "linkmastertohandle\ntbconnection_status\n");
}

TEST_F(SchemaAdminTest, MissingTablesAreReportedInCheckOrder) {
    struct Case {
        std::vector<std::string> setup; // statements after all twelve tables were created
        std::string expected;
    };
    const std::string dropAllButHandleAndUser =
        "DROP TABLE linkcardtohandle, tblogin, tbhandle_connected, tbevent, request_response, "
        "transaction_history, tbcomlog, tbmaster, linkmastertohandle, tbconnection_status";
    // Only a table of exactly the expected name in public counts. A monthly tbevent_201304, a view
    // called tbevent or a tbmaster in another schema does not stand in for the missing one, while
    // an extra table does no harm.
    const std::vector<Case> cases{
        {{"DROP TABLE tbevent"}, "Error : Table [tbevent] not found"},
        {{dropAllButHandleAndUser}, "Error : Table [linkcardtohandle] not found"},
        {{"DROP TABLE tbconnection_status"}, "Error : Table [tbconnection_status] not found"},
        {{"DROP TABLE tbevent", "CREATE TABLE tbevent_201304 (event_id varchar(50))"},
         "Error : Table [tbevent] not found"},
        {{"DROP TABLE tbevent", "CREATE VIEW tbevent AS SELECT 1 AS event_id"},
         "Error : Table [tbevent] not found"},
        {{"CREATE TABLE tbevent_201304 (event_id varchar(50))"}, ""},
        {{"CREATE SCHEMA other", "DROP TABLE tbmaster", "CREATE TABLE other.tbmaster (a int)"},
         "Error : Table [tbmaster] not found"},
    };
    for (const auto& c : cases) {
        TestDatabase fresh;
        ASSERT_EQ(myDBCreate(fresh.login()), "");
        for (const auto& sql : c.setup) {
            RunSql(fresh.connectionString(), sql);
        }
        EXPECT_EQ(myDBTest(fresh.login()), c.expected) << c.setup.front();
    }
}

// One unrelated table is enough to make the database count as not empty. tbhandle is missing too,
// yet linkcardtohandle is named, so the check does not follow the letter order of creation.
TEST_F(SchemaAdminTest, ForeignTableOnlyFailsAtFirstNameOfTheCheck) {
    RunSql(db.connectionString(), "CREATE TABLE other_app (id int)");
    EXPECT_EQ(myDBTest(db.login()), "Error : Table [linkcardtohandle] not found");
}

TEST_F(SchemaAdminTest, CreateMakesOnlyTheMissingTableAndKeepsData) {
    createAllBut({"tbevent"});
    RunSql(db.connectionString(),
           "INSERT INTO tbuser (card_id, first_name) VALUES ('0A0B0C0D', 'Ann');"
           "COMMENT ON COLUMN tblogin.login_name IS 'changed by hand'");
    EXPECT_EQ(myDBTest(db.login()), "Error : Table [tbevent] not found");
    EXPECT_EQ(MissingTableLetters(db.login()), "F");

    EXPECT_EQ(myDBCreate(db.login()), "");
    EXPECT_EQ(myDBTest(db.login()), "");
    EXPECT_EQ(QueryRows(db.connectionString(), "SELECT card_id, first_name FROM tbuser"),
              "0A0B0C0D|Ann\n");
    // The 2 is the column's position: login_name is the second column of tblogin. The hand-made
    // comment survives because tables already present are left alone.
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT col_description('tblogin'::regclass, 2)"),
              "changed by hand");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT col_description('tbevent'::regclass, 1)"),
              "<null>");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT conname FROM pg_constraint WHERE "
                                                "conrelid = 'tbevent'::regclass"),
              "tbevent_pkey");
}

TEST_F(SchemaAdminTest, CreateOnCompleteDatabaseChangesNothing) {
    createAllBut({});
    RunSql(db.connectionString(), "INSERT INTO tbevent (event_id) VALUES ('e1')");
    const std::string before = test::DumpCatalogue(db.connectionString(), "");
    EXPECT_EQ(myDBCreate(db.login()), "");
    EXPECT_EQ(test::DumpCatalogue(db.connectionString(), ""), before);
    // The row would be gone if tbevent had been dropped and made again in the same shape.
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT count(*) FROM tbevent"), "1");
}

TEST_F(SchemaAdminTest, FailingBatchStopsAndLeavesEarlierTablesOnly) {
    // A sequence is no table, so tbevent (F) counts as missing; its "_pkey" index cannot be
    // made, and the batch of F fails after A-E were created.
    RunSql(db.connectionString(), "CREATE SEQUENCE tbevent_pkey");
    // Tables, indexes and sequences of a schema share one set of names, which is why the sequence
    // blocks the primary key's index.
    const std::string result = myDBCreate(db.login());
    // Searching backwards from position 0 can match only at the start, so 0 means the text begins
    // with "Error :".
    EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
    EXPECT_NE(result.find("tbevent_pkey"), std::string::npos) << result;
    EXPECT_TRUE(result.ends_with("(-2147467259),myDBCreate")) << result;
    // G to L are missing as well, since the run ends at the first failing batch instead of going
    // on to the next letter.
    EXPECT_EQ(MissingTableLetters(db.login()), "FGHIJKL");
    // Nothing stays of the failed batch, and the earlier tables are whole.
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT to_regclass('tbevent') IS NULL"), "t");
    EXPECT_EQ(QueryValue(db.connectionString(),
                         "SELECT relkind FROM pg_class WHERE relname = 'tbevent_pkey'"),
              "S");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT col_description('tblogin'::regclass, 2)"),
              "www login name(8)");
}

TEST_F(SchemaAdminTest, FailingFirstBatchLeavesNoTable) {
    // Owner role that does not exist: the first batch fails as a whole.
    DbLogin login = db.login();
    // With the driver cleared, the connection comes from the stored string and succeeds. The user
    // name is then used only as the owner of the new tables, so the failure comes from the batch
    // and not from logging in.
    login.userName = "no_such_role";
    dbConnectSettings().ConnectionString = db.connectionString();
    login.driver.clear();
    const std::string result = myDBCreate(login);
    EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
    EXPECT_NE(result.find("no_such_role"), std::string::npos) << result;
    EXPECT_TRUE(result.ends_with("(-2147467259),myDBCreate")) << result;
    EXPECT_EQ(MissingTableLetters(db.login()), "ABCDEFGHIJKL");
}

TEST_F(SchemaAdminTest, EmptyDriverUsesTheStoredConnectionString) {
    dbConnectSettings().ConnectionString = db.connectionString();
    // Host and database do not exist, so success proves that the stored string was used. The user
    // name must still be a real role because it becomes the tables' owner.
    const DbLogin ignored{"no.such.host.invalid", "nodb", testServer().superuser, "x", "1", ""};
    EXPECT_EQ(myDBCreate(ignored), "");
    EXPECT_EQ(myDBTest(ignored), "");
    EXPECT_EQ(MissingTableLetters(ignored), "");
}

TEST_F(SchemaAdminTest, ErrorTextsCarryTheRoutineTail) {
    DbLogin wrong = db.login();
    wrong.password = "wrong password";
    // The tails are compared to the letter: myDBTest and myDBDataCheck have a space after the
    // comma, the other two have none.
    const std::vector<std::pair<std::string, std::string>> results{
        {myDBTest(wrong), "(-2147467259), myDBTest"},
        {myDBCreate(wrong), "(-2147467259),myDBCreate"},
        {myDBInitial(wrong, 1), "(-2147467259),myDBInitial"},
        {myDBDataCheck(wrong), "(-2147467259), myDBDataCheck"},
    };
    for (const auto& [result, tail] : results) {
        EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
        EXPECT_TRUE(result.ends_with(tail)) << result;
        EXPECT_EQ(result.find("wrong password"), std::string::npos) << result;
    }
}

TEST_F(SchemaAdminTest, InitialWritesDefaultWebLoginOnlyIntoEmptyLoginTable) {
    createAllBut({});
    const std::string logins = "SELECT login_id, login_name, login_pass FROM tblogin";

    // The first call finds tblogin empty and writes the login; the second finds that row and adds
    // nothing. The expected values must match the shipped Setting.ini.
    EXPECT_EQ(myDBDataCheck(db.login()), "");
    EXPECT_EQ(myDBDataCheck(db.login()), "");
    EXPECT_EQ(QueryRows(db.connectionString(), logins),
              "00000000|00000000|7C0A95E3B2D14F68A0C3E7B95D2F1A84\n");

    // With the name changed, the default login no longer exists as such, yet none is added: any
    // row in tblogin is enough to hold it back.
    RunSql(db.connectionString(), "UPDATE tblogin SET login_name = 'admin'");
    EXPECT_EQ(myDBInitial(db.login(), 0), "");
    EXPECT_EQ(QueryRows(db.connectionString(), logins),
              "00000000|admin|7C0A95E3B2D14F68A0C3E7B95D2F1A84\n");
}

TEST_F(SchemaAdminTest, InitialClearAllEmptiesTablesThenWritesConfiguredLogin) {
    createAllBut({});
    RunSql(db.connectionString(), "INSERT INTO tbmaster (card_id) VALUES ('11111111');"
                                  "INSERT INTO tbconnection_status (handle_id) VALUES ('H1');"
                                  "INSERT INTO tblogin (login_id) VALUES ('someone')");
    const WebLoginDefaults saved = webLoginDefaults();
    // The apostrophe would break an unquoted SQL literal. The name is written to both login_id and
    // login_name.
    webLoginDefaults().DefaultWebLoginName = "it's me";
    webLoginDefaults().DefaultWebLoginDigest = "00112233445566778899AABBCCDDEEFF";

    // The 1 asks for the tables to be emptied first. That removes 'someone', and the emptied
    // tblogin then receives the configured login.
    EXPECT_EQ(myDBInitial(db.login(), 1), "");
    webLoginDefaults() = saved;

    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT (SELECT count(*) FROM tbmaster) + "
                                                "(SELECT count(*) FROM tbconnection_status)"),
              "0");
    EXPECT_EQ(
        QueryRows(db.connectionString(), "SELECT login_id, login_name, login_pass FROM tblogin"),
        "it's me|it's me|00112233445566778899AABBCCDDEEFF\n");
}

TEST_F(SchemaAdminTest, WithoutTheLoginSettingsNoLoginIsWritten) {
    createAllBut({});
    // Blank defaults leave even an empty tblogin without a row, and this still counts as success.
    // Nothing is restored here, as SetUp loads the defaults again.
    webLoginDefaults() = {};
    EXPECT_EQ(myDBInitial(db.login(), 0), "");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT count(*) FROM tblogin"), "0");
}

} // namespace
} // namespace lokmar
