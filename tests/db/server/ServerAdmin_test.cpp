/*
 * Runs the database administration calls against a live PostgreSQL server and checks their effects
 * through connections of its own, mostly as superuser. Tests that make databases or roles take
 * names from Unique and enter them in made before anything is created, so that a test failing
 * halfway has already registered them. A CreatedDatabases value travels through the myDBSchema
 * calls of one run: a name entered by an earlier call may be replaced by a later one, while an
 * existing database absent from it is refused. Refusals and failed logins come back as text
 * beginning "Error :" and ending in the name of the call, not as exceptions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "Catalogue.h"
#include "TestServer.h"
#include "db/PgConnection.h"
#include "db/ServerAdmin.h"
#include "platform/AsciiCase.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

using test::QueryValue;
using test::RunSql;
using test::TestDatabase;
using test::testServer;

// The size test must come first: sizes are unsigned, so for the text "ab" and the tail "abc" the
// subtraction 2 - 3 would wrap to a huge position and compare would throw std::out_of_range. With
// the test in front the answer is simply false.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Unique(const std::string& stem) {
    // The process id keeps test processes running at the same time apart, the counter keeps calls
    // within one process apart. In process 4711 the first call, Unique("r_"), gives "r_4711_1" and
    // the next one with the same stem "r_4711_2".
    static int count = 0;
    return stem + std::to_string(getpid()) + "_" + std::to_string(++count);
}

class ServerAdminTest : public ::testing::Test {
protected:
    // The maintenance login on a database of the test's own, so settings made on it reach only
    // this test's connections.
    TestDatabase maintenance;
    // Members are initialised in the order they are declared, so maintenance has to stay above
    // login, which reads its name. Destruction runs the other way round: made goes before the
    // maintenance database does.
    DbLogin login = testServer().login(maintenance.name());
    test::DroppedAtEnd made;
    std::string admin = testServer().connectionString("postgres");

    // Builds login data only and opens no connection. The values are matched by position, and
    // database, role and password are all strings, so swapping two of them would still compile.
    DbLogin roleLogin(const std::string& database, const std::string& role,
                      const std::string& password) {
        return {testServer().host, database, role, password, testServer().port, kPostgreSqlDriver};
    }
};

TEST_F(ServerAdminTest, SchemaCreatesDatabaseAndRoleWithAwkwardNamesAndNoClearPassword) {
    // The names carry the characters that end a quoted identifier or a literal, separate
    // statements, or delimit values in a connection string, so a place that forgets to quote fails
    // here. The password's tail is letters and hyphens only: quoting would double the apostrophe
    // in front of it, but the tail would still appear unchanged in a log line.
    const std::string database = Unique("Lok\"m;a{r}'_");
    const std::string role = Unique("Ro'le;{x}\"");
    const std::string password = Unique("p'w;{q}\"Secret") + "-never-in-the-log";
    made.databases = {database};
    made.roles = {role};
    // A setting stored with ALTER DATABASE reaches only sessions that start afterwards, so this
    // has to run before myDBSchema connects. It needs the superuser login because log_statement is
    // reserved to superusers. The inner connection serves only to quote the name.
    PgConnection(admin, test::kTestWaitLimits)
        .exec("ALTER DATABASE " +
              PgConnection(admin, test::kTestWaitLimits).quoteIdentifier(maintenance.name()) +
              " SET log_statement = 'all'");

    CreatedDatabases created;
    EXPECT_EQ(myDBSchema(login, database, role, password, 0, created), "");

    EXPECT_EQ(created, CreatedDatabases{database});
    PgConnection asRole(AdminConnectionTemplate(roleLogin(database, role, password)),
                        test::kTestWaitLimits);
    EXPECT_EQ(asRole.exec("SELECT current_user").value(0, 0), role);
    PgConnection superuser(admin, test::kTestWaitLimits);
    // The limit and the owner are read as one text: -1 is PostgreSQL's value for no connection
    // limit, and the owner must be the new role, not the login that ran the statements.
    EXPECT_EQ(superuser
                  .exec({"SELECT datconnlimit || '|' || pg_get_userbyid(datdba) FROM pg_database "
                         "WHERE datname = $1",
                         {database}})
                  .value(0, 0),
              "-1|" + role);
    // Only a superuser can read pg_authid. The first 14 characters of the stored password are
    // exactly "SCRAM-SHA-256$", which shows a hash and not clear text; the four flags follow
    // without separators: may log in, no CREATEDB, no CREATEROLE, inherits.
    EXPECT_EQ(superuser
                  .exec({"SELECT left(rolpassword, 14) || rolcanlogin::text || rolcreatedb::text "
                         "|| rolcreaterole::text || rolinherit::text FROM pg_authid "
                         "WHERE rolname = $1",
                         {role}})
                  .value(0, 0),
              "SCRAM-SHA-256$truefalsefalsetrue");

    const std::string log = test::ReadFile(testServer().base + "/server.log");
    ASSERT_FALSE(log.empty()) << "the server log must be readable";
    // This check gives the next one its meaning: without proof that the role's statement was
    // logged, a missing password could just mean that logging was off.
    EXPECT_NE(log.find("CREATE ROLE " + superuser.quoteIdentifier(role)), std::string::npos)
        << "statements are logged";
    EXPECT_EQ(log.find("never-in-the-log"), std::string::npos);
}

// The web application logs in with this role: whoever gets hold of its password must not be
// able to widen its rights, run programs on the server or reach beyond its own database.
TEST_F(ServerAdminTest, TheCreatedRoleOwnsItsDatabaseAndCannotGrantItselfMore) {
    const std::string database = Unique("Owned_");
    const std::string role = Unique("Web_");
    made.databases = {database};
    made.roles = {role};
    CreatedDatabases created;
    ASSERT_EQ(myDBSchema(login, database, role, "pw", 0, created), "");

    PgConnection asRole(AdminConnectionTemplate(roleLogin(database, role, "pw")),
                        test::kTestWaitLimits);
    // What the program does as this role: tables of its own, archive tables made on the way.
    EXPECT_NO_THROW(asRole.exec("CREATE TABLE tbevent_209901 (x int)"));
    EXPECT_NO_THROW(asRole.exec("DROP TABLE tbevent_209901"));
    const std::string self = asRole.quoteIdentifier(role);
    // The single literal is wrapped in std::string because a braced list in a range-for needs
    // elements of one type, and the others are already strings. Each statement asks for something
    // beyond ownership of one database: a predefined role with server access, a program run by the
    // server, another role, another database.
    for (const std::string& statement : {
             "GRANT pg_execute_server_program TO " + self,
             "GRANT pg_read_server_files TO " + self,
             std::string("COPY (SELECT 1) TO PROGRAM 'true'"),
             "CREATE ROLE " + asRole.quoteIdentifier(role + "_more"),
             "CREATE DATABASE " + asRole.quoteIdentifier(database + "_more"),
         }) {
        EXPECT_THROW(asRole.exec(statement), DbError) << statement;
    }
    // Looks for rows where the role is the member, that is, for roles whose rights it could use.
    // The role is known to exist, since asRole logged in with it, so "0" cannot come from a
    // misspelt name.
    EXPECT_EQ(PgConnection(admin, test::kTestWaitLimits)
                  .exec({"SELECT count(*) FROM pg_catalog.pg_auth_members m JOIN "
                         "pg_catalog.pg_roles r ON r.oid = m.member WHERE r.rolname = $1",
                         {role}})
                  .value(0, 0),
              "0");
}

TEST_F(ServerAdminTest, AForeignDatabaseIsNeverDroppedWhateverItsCase) {
    const std::string foreign = Unique("Foreign_");
    made.databases = {foreign};
    PgConnection superuser(admin, test::kTestWaitLimits);
    superuser.exec("CREATE DATABASE " + superuser.quoteIdentifier(foreign));
    RunSql(testServer().connectionString(foreign), "CREATE TABLE precious (x int)");
    const std::string role = Unique("r_");
    made.roles = {role};

    CreatedDatabases created;
    // The second name is the first in lower case. PostgreSQL treats the two quoted names as
    // different, so no database has exactly that name, yet the call must still refuse it. The
    // message has to contain foreign in its real spelling, which for the second call is not the
    // name that was passed in.
    for (const std::string& name : {foreign, LowerAscii(foreign)}) {
        const std::string result = myDBSchema(login, name, role, "pw", 0, created);
        EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
        EXPECT_TRUE(EndsWith(result, ",myDBSchema")) << result;
        EXPECT_NE(result.find(foreign), std::string::npos) << result;
    }
    // Connecting would already fail if the database were gone, and the table shows that it was not
    // dropped and made anew. to_regclass gives NULL for an unknown table instead of raising an
    // error; "t" is the text form of true.
    EXPECT_EQ(QueryValue(testServer().connectionString(foreign),
                         "SELECT to_regclass('precious') IS NOT NULL"),
              "t");
    EXPECT_TRUE(created.empty());
}

TEST_F(ServerAdminTest, ARetryOfTheSameRunReplacesItsOwnDatabase) {
    const std::string database = Unique("own_");
    const std::string role = Unique("own_role_");
    made.databases = {database};
    made.roles = {role};
    CreatedDatabases created;
    ASSERT_EQ(myDBSchema(login, database, role, "first", 0, created), "");
    RunSql(testServer().connectionString(database), "CREATE TABLE half_done (x int)");

    // Passing the same created value is what permits the replacement, since the first call entered
    // the database there. The table made in between must be gone, which tells a fresh database
    // from one that was merely kept.
    EXPECT_EQ(myDBSchema(login, database, role, "second", 0, created), "");

    EXPECT_EQ(QueryValue(testServer().connectionString(database),
                         "SELECT to_regclass('half_done') IS NULL"),
              "t");
    // An existing role keeps its password unless it is to be made again.
    EXPECT_NO_THROW(PgConnection(AdminConnectionTemplate(roleLogin(database, role, "first")),
                                 test::kTestWaitLimits));
    EXPECT_THROW(PgConnection(AdminConnectionTemplate(roleLogin(database, role, "second")),
                              test::kTestWaitLimits),
                 DbError);
    // With 1 instead of 0 the existing role takes the new password. The role owns the database at
    // this point, and PostgreSQL refuses to drop a role that still owns one, so the order of the
    // steps inside the call matters here.
    EXPECT_EQ(myDBSchema(login, database, role, "third", 1, created), "");
    EXPECT_NO_THROW(PgConnection(AdminConnectionTemplate(roleLogin(database, role, "third")),
                                 test::kTestWaitLimits));
}

// A maintenance login that is no superuser must be a member of the role it gives the database
// to; a superuser already is one of every role and gains no membership it never had.
TEST_F(ServerAdminTest, OnlyAMaintenanceLoginOutsideTheRoleJoinsIt) {
    const std::string createRole = Unique("Cr'e;{a}te_");
    made.roles = {createRole};
    PgConnection superuser(admin, test::kTestWaitLimits);
    superuser.exec("CREATE ROLE " + superuser.quoteIdentifier(createRole) +
                   " LOGIN CREATEDB CREATEROLE PASSWORD 'maint'");
    DbLogin createRoleLogin = roleLogin("postgres", createRole, "maint");
    // Each case pairs a login with the members the receiving role should have afterwards: none for
    // the superuser, the login's own role for the one that has only CREATEDB and CREATEROLE.
    const struct {
        const char* what;
        DbLogin maintenance;
        std::string members;
    } cases[] = {
        {"superuser", login, ""},
        {"CREATEDB CREATEROLE login", createRoleLogin, createRole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string database = Unique("Giv'en_");
        const std::string role = Unique("Rec\"e;{i}ver_");
        // The names are appended, not assigned, because made.roles already holds createRole and an
        // assignment would lose it along with the names of the earlier case.
        made.databases.push_back(database);
        made.roles.push_back(role);
        CreatedDatabases created;
        ASSERT_EQ(myDBSchema(c.maintenance, database, role, "pw", 0, created), "");
        // A repeated Apply of the same run drops and makes the database again.
        ASSERT_EQ(myDBSchema(c.maintenance, database, role, "pw", 0, created), "");

        // Here the new role is the group (roleid), and its members are listed. Without members
        // string_agg yields NULL, which coalesce turns into text. Every membership row is listed,
        // so a second one left by the repeated call would show as the name given twice.
        EXPECT_EQ(superuser
                      .exec({"SELECT coalesce(string_agg(pg_get_userbyid(m.member), ','), '') "
                             "FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles r "
                             "ON r.oid = m.roleid WHERE r.rolname = $1",
                             {role}})
                      .value(0, 0),
                  c.members);
        EXPECT_EQ(superuser
                      .exec({"SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = $1",
                             {database}})
                      .value(0, 0),
                  role);
    }
}

TEST_F(ServerAdminTest, DatabasesAndRolesAreListedCommaFirstAroundOneSlash) {
    const std::string role = Unique("listed_");
    made.roles = {role};
    RunSql(admin,
           "CREATE ROLE " + PgConnection(admin, test::kTestWaitLimits).quoteIdentifier(role));

    const std::string list = myDBgetDatabases(login);

    const auto slash = list.find('/');
    ASSERT_NE(slash, std::string::npos) << list;
    // A closing comma puts every name between two commas, so that a search finds whole names only.
    // From ",template1,postgres/,r1" the slash at position 19 gives ",template1,postgres," and
    // ",r1,"; a search for ",postgres," then cannot hit a database called postgres2.
    const std::string databases = list.substr(0, slash) + ",";
    const std::string roles = list.substr(slash + 1) + ",";
    EXPECT_EQ(databases.rfind(",template1,", 0), 0u) << "the server's order: " << list;
    EXPECT_NE(databases.find(",postgres,"), std::string::npos) << list;
    EXPECT_NE(databases.find("," + maintenance.name() + ","), std::string::npos);
    EXPECT_NE(roles.find("," + testServer().superuser + ","), std::string::npos);
    EXPECT_NE(roles.find("," + role + ","), std::string::npos);

    DbLogin wrong = login;
    wrong.password = "wrong";
    const std::string failed = myDBgetDatabases(wrong);
    EXPECT_EQ(failed.rfind("Error :", 0), 0u);
    EXPECT_TRUE(EndsWith(failed, ", myDBgetDatabases")) << failed;
}

TEST_F(ServerAdminTest, ConnectShowsTheMaskedStringOnlyOnFailure) {
    std::vector<std::string> shown;
    // The sink holds a reference to shown, so the vector must outlive the calls that use it. It
    // collects every message, which lets the test check the number of messages as well as the
    // text.
    const MessageSink show = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_EQ(myDBConnect(login, show), "");
    EXPECT_TRUE(shown.empty());

    DbLogin wrong = login;
    wrong.password = "wr{o}ng;secret";
    const std::string result = myDBConnect(wrong, show);
    EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
    EXPECT_TRUE(EndsWith(result, "(-2147467259), myDBConnect")) << result;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("{PostgreSQL UNICODE}, ConnStr=Driver=", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("Pwd=****;"), std::string::npos) << shown[0];
    // The two parts of the password are looked for separately because a mask that stopped at the
    // semicolon would still leave "secret" behind it, and one that stumbled over the braces would
    // leave the front part.
    EXPECT_EQ(shown[0].find("secret"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("wr{o}ng"), std::string::npos) << shown[0];
}

} // namespace
} // namespace lokmar
