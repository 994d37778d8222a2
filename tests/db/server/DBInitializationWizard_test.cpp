#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Catalogue.h"
#include "TestServer.h"
#include "core/Ini.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/DBInitializationWizard.h"
#include "db/PgConnection.h"
#include "db/SecretProtection.h"
#include "db/ServerAdmin.h"
#include "db/WebLoginDefaults.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;
using test::RunSql;
using test::testServer;

class RecordingHost : public WizardHost {
public:
    void Refresh() override { ++refreshes; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ReportProblem(const std::string& text) override { problems.push_back(text); }
    void ProcessEvents() override { ++pumps; }
    void Unload() override { unloaded = true; }

    int refreshes = 0;
    int pumps = 0;
    std::vector<std::string> messages;
    std::vector<std::string> problems;
    bool unloaded = false;
};

std::string Unique(const std::string& stem) {
    static int count = 0;
    return stem + std::to_string(getpid()) + "_" + std::to_string(++count);
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        appSettings() = {};
        dbConnectSettings() = {};
        // The shipped settings are the one source of the default passwords and web login.
        LoadWebLoginDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
        LoadWizardDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
        std::filesystem::create_directories(folder.path() / "Data");
    }
    void TearDown() override { dbConnectSettings() = {}; }
    // A wizard on page 0 with the test server's maintenance login typed in.
    DBInitializationWizard& Open() {
        wizard = std::make_unique<DBInitializationWizard>(host, paths, "localhost");
        wizard->fields().maintenance = testServer().login("postgres");
        return *wizard;
    }
    // A new database and role for this test, typed on page 1.
    void TypeNew(DBInitializationWizard& w) {
        w.fields().databaseName = Unique("TKV-40_");
        w.fields().roleUser = Unique("TKV-40'r;{");
        w.fields().rolePassword = "q'u;i{n}t\"elo";
        databases.push_back(w.fields().databaseName);
        roles.push_back(w.fields().roleUser);
    }
    // A maintenance login as docs/getting-started.md has it made: it may create databases and
    // roles but is no superuser, so the server checks every step the wizard takes with it.
    DbLogin CreateRoleLogin() {
        DbLogin login = testServer().login("postgres");
        login.userName = Unique("Maint'a;{n}_");
        login.password = "m'a;i{n}t\"pw";
        roles.push_back(login.userName);
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        admin.exec("CREATE ROLE " + admin.quoteIdentifier(login.userName) +
                   " LOGIN CREATEDB CREATEROLE PASSWORD " + admin.quoteLiteral(login.password));
        return login;
    }
    // A login role's rights: the attributes, or "GRANT <role>", given to an ordinary login role
    // (empty: the server's bootstrap superuser itself), and how the refusal names them ("" when
    // the role is accepted).
    struct ExcessRightCase {
        std::string made;
        std::string refusal;
    };
    std::vector<ExcessRightCase> ExcessRightCases() {
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        const std::string group = Unique("group_");
        roles.push_back(group);
        admin.exec("CREATE ROLE " + admin.quoteIdentifier(group) + " NOLOGIN IN ROLE " +
                   "pg_write_server_files");
        return {
            {"", "is the database server's bootstrap superuser"},
            {"SUPERUSER", "has SUPERUSER"},
            {"CREATEROLE", "has CREATEROLE"},
            {"REPLICATION", "has REPLICATION"},
            {"BYPASSRLS", "has BYPASSRLS"},
            {"GRANT pg_execute_server_program", "is a member of pg_execute_server_program"},
            {"GRANT pg_read_server_files", "is a member of pg_read_server_files"},
            {"GRANT pg_write_server_files", "is a member of pg_write_server_files"},
            {"GRANT pg_read_all_data", "is a member of pg_read_all_data"},
            {"GRANT pg_write_all_data", "is a member of pg_write_all_data"},
            {"GRANT " + group, "is a member of pg_write_server_files"}, // through another role
            {"CREATEDB", ""},
            {"NOCREATEDB", ""},
        };
    }
    std::string BootstrapRole() {
        return QueryValue(testServer().connectionString("postgres"),
                          "SELECT rolname FROM pg_roles WHERE oid = 10");
    }
    // Gives an existing role the rights of made (attributes, or "GRANT <role>").
    void GiveRights(const std::string& role, const std::string& made) {
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        if (made.rfind("GRANT ", 0) == 0) {
            admin.exec(made + " TO " + admin.quoteIdentifier(role));
        } else {
            admin.exec("ALTER ROLE " + admin.quoteIdentifier(role) + " " + made);
        }
    }
    // An ordinary login role with password "pw", dropped at the end.
    std::string OrdinaryLoginRole() {
        const std::string role = Unique("Existing'r;{_");
        roles.push_back(role);
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        admin.exec("CREATE ROLE " + admin.quoteIdentifier(role) + " LOGIN PASSWORD 'pw'");
        return role;
    }
    // An empty database owned by owner, dropped at the end.
    std::string EmptyDatabaseOf(const std::string& owner) {
        const std::string database = Unique("Existing_");
        databases.push_back(database);
        PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
        admin.exec("CREATE DATABASE " + admin.quoteIdentifier(database) + " OWNER " +
                   admin.quoteIdentifier(owner) + " TEMPLATE template0");
        return database;
    }
    // Picks database in the list of page 1's "Select from existing database server".
    // A role refused where it is typed: the wizard stays on page 1, says why in red, plans nothing.
    static void ExpectRefusedOnPageOne(DBInitializationWizard& w, const std::string& refusal) {
        EXPECT_EQ(w.WizardResult(), refusal);
        EXPECT_EQ(w.WizardStep(), 1);
        EXPECT_EQ(w.screen().page, 1);
        EXPECT_TRUE(w.screen().statusError);
        EXPECT_EQ(w.screen().status, refusal);
        EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{}));
    }
    void ChooseExisting(DBInitializationWizard& w, const std::string& database) {
        const auto& list = w.fields().databases;
        w.fields().useExisting = true;
        w.fields().databaseIndex =
            static_cast<int>(std::find(list.begin(), list.end(), database) - list.begin());
        ASSERT_LT(w.fields().databaseIndex, static_cast<int>(list.size())) << database;
    }
    std::string Stored(const char* key) {
        return ReadIniText("DB", key, paths.DBConnectIniPath, 4096);
    }

    test::TempFolder folder;
    AppPaths paths = AppPathsFor(folder.path().string());
    RecordingHost host;
    std::unique_ptr<DBInitializationWizard> wizard;
    test::DroppedAtEnd made;
    std::vector<std::string>& databases = made.databases;
    std::vector<std::string>& roles = made.roles;
};

TEST_F(WizardTest, OpensOnPageZeroWithTheInitialValuesAndTheDefaultPasswords) {
    wizardDefaults().DefaultMaintenancePassword = "from settings";
    DBInitializationWizard w(host, paths, "localhost");
    const WizardFields& f = w.fields();
    EXPECT_EQ(f.maintenance.host, "localhost");
    EXPECT_EQ(f.maintenance.port, "5432");
    EXPECT_EQ(f.maintenance.databaseName, "postgres");
    EXPECT_EQ(f.maintenance.userName, "postgres");
    EXPECT_EQ(f.maintenance.password, "from settings");
    EXPECT_EQ(f.maintenance.driver, "{PostgreSQL UNICODE}");
    EXPECT_EQ(f.databaseName, "TKV-40");
    EXPECT_EQ(f.roleUser, "TKV-40");
    EXPECT_EQ(f.rolePassword, "quintelo");
    EXPECT_FALSE(f.useExisting);
    EXPECT_TRUE(f.defaultData);
    EXPECT_EQ(w.WizardStep(), 0);
    EXPECT_EQ(w.screen().page, 0);
    EXPECT_FALSE(w.screen().back.visible);
    EXPECT_EQ(w.screen().title, "Database Initialization");
    EXPECT_EQ(w.screen().status, "");
    EXPECT_EQ(dbConnectSettings().Mode, "PostgreSQL");
}

TEST_F(WizardTest, AMissingPasswordSettingLeavesItsBoxEmptyAndSaysSo) {
    struct Case {
        const char* ini;
        std::string maintenance, role, missing;
    };
    const Case cases[] = {
        {"[Application]\nDefaultLoginRolePassword=r\n", "", "r", "DefaultMaintenancePassword"},
        {"[Application]\nDefaultMaintenancePassword=m\nDefaultLoginRolePassword=\n", "m", "",
         "DefaultLoginRolePassword"},
        {"[Application]\n", "", "", "DefaultMaintenancePassword and DefaultLoginRolePassword"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder.file("Setting.ini")) << c.ini;
        LoadWizardDefaults(folder.file("Setting.ini"));
        DBInitializationWizard w(host, paths, "localhost");
        EXPECT_EQ(w.fields().maintenance.password, c.maintenance) << c.ini;
        EXPECT_EQ(w.fields().rolePassword, c.role) << c.ini;
        EXPECT_EQ(w.screen().status, "Setting.ini [Application] has no " + c.missing +
                                         ": its box stays empty, please type the password.")
            << c.ini;
    }
}

TEST_F(WizardTest, NewDatabaseFromStartToFinish) {
    DBInitializationWizard& w = Open();
    TypeNew(w);

    w.WizardNext();
    ASSERT_EQ(w.WizardResult(), "");
    EXPECT_EQ(w.WizardStep(), 1);
    EXPECT_EQ(w.screen().page, 1);
    EXPECT_EQ(w.screen().title, "Data Import");
    EXPECT_TRUE(w.screen().back.visible);
    const auto& listed = w.fields().databases;
    EXPECT_NE(std::find(listed.begin(), listed.end(), "postgres"), listed.end());
    EXPECT_EQ(w.fields().databaseIndex, 0);
    EXPECT_TRUE(w.fields().existingEnabled);
    // ",d1,d2/,r1": the databases stand before the "/", each after a comma.
    const std::string databaseList =
        w.ServerObjectList().substr(0, w.ServerObjectList().find('/')) + ",";
    EXPECT_NE(databaseList.find(",postgres,"), std::string::npos) << w.ServerObjectList();

    w.WizardNext();
    ASSERT_EQ(w.WizardResult(), "");
    EXPECT_EQ(w.screen().page, 2);
    EXPECT_EQ(w.screen().title, "Create / Use Existing Database");
    EXPECT_EQ(w.screen().status, "Please select data source");
    EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{true, true, false, false}));

    w.WizardNext();
    EXPECT_EQ(w.screen().page, 3);
    EXPECT_EQ(w.screen().nextCaption, "Apply");
    EXPECT_EQ(w.screen().stepsHeading, "The following steps will be processed.");
    EXPECT_EQ(w.screen().steps, DBInitializationWizard::StepList());
    EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{true, true, true, false}));

    w.WizardNext();
    EXPECT_EQ(w.WizardResult(), "");
    EXPECT_EQ(w.WizardStep(), 4);
    EXPECT_EQ(w.screen().steps, "1) Creating new database and login role...Success\r\n"
                                "2) Building data tables for new database...Success\r\n"
                                "3) Initializing the data tables with default data...Success\r\n"
                                "4) Validating database configuration file....Success\r\n"
                                "5) Saving database configuration file....Success");
    EXPECT_EQ(w.screen().status,
              "Database configuration finished successfully! Please restart the Vorlane manager!");
    EXPECT_FALSE(w.screen().statusError);
    EXPECT_EQ(w.screen().nextCaption, "Finish");
    EXPECT_FALSE(w.screen().back.enabled);
    EXPECT_TRUE(w.screen().next.enabled);
    EXPECT_GT(host.pumps, 0);

    // A working DBConnect.ini, its secrets protected.
    EXPECT_EQ(Stored("UserPassword").rfind(std::string(kProtectedPrefix), 0), 0u);
    EXPECT_EQ(Stored("ConnectionString").rfind(std::string(kProtectedPrefix), 0), 0u);
    dbConnectSettings() = {};
    EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), "");
    const std::string connection = dbConnectSettings().ConnectionString;
    EXPECT_EQ(QueryValue(connection, "SELECT current_user"), w.fields().roleUser);
    EXPECT_EQ(QueryValue(connection, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                     "AND tableowner = current_user"),
              "12");
    EXPECT_EQ(QueryRows(connection, "SELECT login_id, login_name, login_pass FROM tblogin"),
              "00000000|00000000|7C0A95E3B2D14F68A0C3E7B95D2F1A84\n");

    w.WizardNext();
    EXPECT_TRUE(host.unloaded);
}

// PostgreSQL 15 gives a database to a role only when the giver is a member of it, which a
// superuser always is and a login with CREATEDB CREATEROLE is not: the wizard must get there
// with such a login too, whether it creates the role or finds it there.
TEST_F(WizardTest, ACreateRoleLoginThatIsNoSuperuserMakesTheWholeDatabase) {
    for (const bool roleExists : {false, true}) {
        SCOPED_TRACE(roleExists ? "the role is there already" : "the wizard creates the role");
        DBInitializationWizard& w = Open();
        w.fields().maintenance = CreateRoleLogin();
        const std::string maintenance = AdminConnectionTemplate(w.fields().maintenance);
        ASSERT_EQ(QueryValue(maintenance, "SELECT rolsuper::text || rolcreatedb::text || "
                                          "rolcreaterole::text FROM pg_roles "
                                          "WHERE rolname = current_user"),
                  "falsetruetrue");
        TypeNew(w);
        if (roleExists) {
            PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
            admin.exec("CREATE ROLE " + admin.quoteIdentifier(w.fields().roleUser) +
                       " LOGIN PASSWORD " + admin.quoteLiteral(w.fields().rolePassword));
        }

        for (int page = 0; page < 4; ++page) {
            w.WizardNext();
            ASSERT_EQ(w.WizardResult(), "") << "on page " << page;
        }
        EXPECT_EQ(w.WizardStep(), 4);
        EXPECT_EQ(w.screen().nextCaption, "Finish");
        EXPECT_EQ(w.screen().steps.find("Failed"), std::string::npos) << w.screen().steps;

        // The program's own login, as the wizard stored it, owns the database and its tables
        // and writes to them.
        dbConnectSettings() = {};
        ASSERT_EQ(ReadFromDBConnect("PostgreSQL", paths), "");
        const std::string asRole = dbConnectSettings().ConnectionString;
        EXPECT_EQ(QueryValue(asRole, "SELECT current_user || '|' || current_database()"),
                  w.fields().roleUser + "|" + w.fields().databaseName);
        EXPECT_EQ(QueryValue(asRole, "SELECT pg_get_userbyid(datdba) FROM pg_database "
                                     "WHERE datname = current_database()"),
                  w.fields().roleUser);
        EXPECT_EQ(QueryValue(asRole, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                     "AND tableowner = current_user"),
                  "12");
        RunSql(asRole, "INSERT INTO tblogin (login_id, login_name, login_pass) "
                       "VALUES ('written', 'written', 'x')");
        RunSql(asRole, "UPDATE tblogin SET login_pass = 'y' WHERE login_id = 'written'");
        EXPECT_EQ(QueryValue(asRole, "SELECT count(*) FROM tblogin"), "2");
        // The login role itself still gains nothing beyond its database.
        EXPECT_EQ(QueryValue(asRole, "SELECT rolsuper::text || rolcreatedb::text || "
                                     "rolcreaterole::text FROM pg_roles "
                                     "WHERE rolname = current_user"),
                  "falsefalsefalse");
        wizard.reset();
    }
}

// An existing empty database that a maintenance login with CREATEDB CREATEROLE, no superuser,
// made for the application's ordinary login role gets its tables through that role, with the
// same maintenance login on page 0.
TEST_F(WizardTest, ACreateRoleLoginFillsAnEmptyDatabaseOfItsOwn) {
    const DbLogin maintenance = CreateRoleLogin();
    const std::string database = Unique("Own_");
    databases.push_back(database);
    const std::string role = Unique("Own'r;{_");
    roles.push_back(role);
    PgConnection asMaintenance(AdminConnectionTemplate(maintenance), test::kTestWaitLimits);
    asMaintenance.exec("CREATE ROLE " + asMaintenance.quoteIdentifier(role) +
                       " LOGIN PASSWORD 'pw'");
    // Giving a database to a role takes being a member of it.
    asMaintenance.exec("GRANT " + asMaintenance.quoteIdentifier(role) + " TO CURRENT_USER");
    asMaintenance.exec("CREATE DATABASE " + asMaintenance.quoteIdentifier(database) + " OWNER " +
                       asMaintenance.quoteIdentifier(role) + " TEMPLATE template0");

    DBInitializationWizard& w = Open();
    w.fields().maintenance = maintenance;
    w.WizardNext();
    ASSERT_EQ(w.WizardResult(), "");
    ASSERT_NO_FATAL_FAILURE(ChooseExisting(w, database));
    w.fields().roleUser = role;
    w.fields().rolePassword = "pw";
    for (int page = 1; page < 4; ++page) {
        w.WizardNext();
        ASSERT_EQ(w.WizardResult(), "") << "on page " << page;
    }
    DbLogin own = maintenance;
    own.databaseName = database;
    own.userName = role;
    own.password = "pw";
    const std::string connection = AdminConnectionTemplate(own);
    EXPECT_EQ(QueryValue(connection, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                     "AND tableowner = current_user"),
              "12");
    EXPECT_EQ(QueryValue(connection, "SELECT count(*) FROM tblogin"), "1");
}

TEST_F(WizardTest, AWrongMaintenancePasswordKeepsPageZero) {
    DBInitializationWizard& w = Open();
    w.fields().maintenance.password = "wrong";
    w.WizardNext();
    EXPECT_EQ(w.WizardStep(), 0);
    EXPECT_EQ(w.screen().page, 0);
    EXPECT_TRUE(w.screen().statusError);
    EXPECT_EQ(w.screen().status, w.WizardResult());
    EXPECT_EQ(w.WizardResult().rfind("Error :", 0), 0u);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(w.screen().back.visible);
}

TEST_F(WizardTest, NewNamesAreCheckedAgainstTheServerWithoutRegardToCase) {
    const std::string role = Unique("Known_");
    roles.push_back(role);
    PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
    admin.exec("CREATE ROLE " + admin.quoteIdentifier(role) + " LOGIN PASSWORD 'right'");
    // A table in the maintenance database must not fail a correct password.
    const std::string table = Unique("stray_");
    admin.exec("CREATE TABLE " + admin.quoteIdentifier(table) + " (x int)");

    DBInitializationWizard& w = Open();
    w.WizardNext();
    ASSERT_EQ(w.WizardStep(), 1);

    w.fields().databaseName = "POSTGRES";
    w.WizardNext();
    EXPECT_EQ(w.WizardResult(),
              "Error : Fail to create new database [POSTGRES]. Database name already exist!");
    EXPECT_EQ(w.WizardStep(), 1);
    EXPECT_TRUE(w.screen().statusError);

    w.fields().databaseName = Unique("fresh_");
    w.fields().roleUser = role;
    w.fields().rolePassword = "wrong";
    w.WizardNext();
    EXPECT_EQ(w.WizardResult(), "Error : Authentication failed for user [" + role + "]!");
    EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{}));

    w.fields().rolePassword = "right";
    w.WizardNext();
    EXPECT_EQ(w.WizardResult(), "");
    EXPECT_EQ(w.WizardStep(), 2);
    admin.exec("DROP TABLE " + admin.quoteIdentifier(table));
}

// The maintenance login becomes a member of the role it gives the new database to, and stays
// one: a built-in role (its name begins with "pg_") or a role that cannot log in would hand it
// that role's rights. Such a name is refused on the page where it is typed, before anything is
// made; an ordinary new name goes on.
TEST_F(WizardTest, ARoleNameTheServerKeepsOrThatCannotLogInIsRefusedOnItsPage) {
    const std::string group = Unique("group_");
    roles.push_back(group);
    PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
    admin.exec("CREATE ROLE " + admin.quoteIdentifier(group) + " NOLOGIN");
    const std::string reserved = "\"pg_\", which the database server keeps for its own roles!";
    const struct {
        std::string role, refusal; // "" when the name is accepted
    } cases[] = {
        {"pg_execute_server_program",
         "Error : User name [pg_execute_server_program] begins with " + reserved},
        {"pg_mine" + Unique("_"), "begins with " + reserved},
        {"PG_Mine" + Unique("_"), "begins with " + reserved},
        {group, "Error : User name [" + group + "] is a role that cannot log in!"},
        {Unique("fresh_"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        DBInitializationWizard& w = Open();
        w.WizardNext();
        ASSERT_EQ(w.WizardStep(), 1);
        w.fields().databaseName = Unique("TKV-40_");
        databases.push_back(w.fields().databaseName);
        w.fields().roleUser = c.role;
        w.WizardNext();
        if (c.refusal.empty()) {
            EXPECT_EQ(w.WizardResult(), "");
            EXPECT_EQ(w.WizardStep(), 2);
            EXPECT_EQ(w.screen().page, 2);
            continue;
        }
        EXPECT_EQ(w.WizardStep(), 1);
        EXPECT_EQ(w.screen().page, 1);
        EXPECT_TRUE(w.screen().statusError);
        EXPECT_EQ(w.screen().status, w.WizardResult());
        EXPECT_NE(w.WizardResult().find(c.refusal), std::string::npos) << w.WizardResult();
        EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{}));
    }
}

// Behind the page's check, the routine that makes the database refuses such a role as well:
// the maintenance login joins no built-in role and no database is given to one.
TEST_F(WizardTest, TheDatabaseIsNeverGivenToABuiltInRole) {
    const DbLogin maintenance = CreateRoleLogin();
    const std::string database = Unique("TKV-40_");
    databases.push_back(database);
    CreatedDatabases created;
    const std::string result =
        myDBSchema(maintenance, database, "pg_execute_server_program", "pw", 0, created);
    EXPECT_NE(result.find("begins with \"pg_\""), std::string::npos) << result;
    const std::string server = testServer().connectionString("postgres");
    EXPECT_EQ(QueryValue(server, "SELECT pg_has_role(" +
                                     PgConnection(server, test::kTestWaitLimits)
                                         .quoteLiteral(maintenance.userName) +
                                     ", 'pg_execute_server_program', 'MEMBER')::text"),
              "false");
    EXPECT_EQ(
        QueryValue(server, "SELECT count(*) FROM pg_database WHERE datname = " +
                               PgConnection(server, test::kTestWaitLimits).quoteLiteral(database)),
        "0");
}

// An existing login role goes to the web application as it stands, password and all: one with
// more rights than its own database (through which COPY ... TO PROGRAM runs a command as the
// server's account) is refused on the page where it is typed, and again by the routine that
// makes the database, before anything changes. An ordinary existing login role, CREATEDB
// included, is taken.
TEST_F(WizardTest, AnExistingRoleWithMoreRightsThanTheApplicationNeedsIsRefused) {
    const std::string server = testServer().connectionString("postgres");
    PgConnection admin(server, test::kTestWaitLimits);
    const std::string bootstrap = BootstrapRole();
    for (const ExcessRightCase& c : ExcessRightCases()) {
        const std::string role = c.made.empty() ? bootstrap : OrdinaryLoginRole();
        if (!c.made.empty()) {
            GiveRights(role, c.made);
        }
        SCOPED_TRACE(role + " " + c.made);
        const std::string refusal = "Error : User name [" + role + "] " + c.refusal +
                                    ", more rights than the application may have!";

        // Page 1, a new database for an existing role.
        DBInitializationWizard& w = Open();
        w.WizardNext();
        ASSERT_EQ(w.WizardStep(), 1);
        w.fields().databaseName = Unique("TKV-40_");
        databases.push_back(w.fields().databaseName);
        w.fields().roleUser = role;
        w.fields().rolePassword = c.made.empty() ? testServer().password : "pw";
        w.WizardNext();
        if (c.refusal.empty()) {
            EXPECT_EQ(w.WizardResult(), "");
            EXPECT_EQ(w.screen().page, 2);
            EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{true, true, false, false}));
        } else {
            ExpectRefusedOnPageOne(w, refusal);
        }

        // Apply's routine, through a maintenance login that could otherwise join the role.
        const DbLogin maintenance = CreateRoleLogin();
        const std::string database = Unique("TKV-40_");
        databases.push_back(database);
        CreatedDatabases created;
        const std::string made = myDBSchema(maintenance, database, role, "pw", 0, created);
        const std::string owner =
            QueryValue(server, "SELECT coalesce((SELECT pg_get_userbyid(datdba) FROM pg_database "
                               "WHERE datname = " +
                                   admin.quoteLiteral(database) + "), '<none>')");
        const std::string joined =
            QueryValue(server, "SELECT pg_has_role(" + admin.quoteLiteral(maintenance.userName) +
                                   ", " + admin.quoteLiteral(role) + ", 'MEMBER')::text");
        if (c.refusal.empty()) {
            EXPECT_EQ(made, "");
            EXPECT_EQ(owner, role);
            continue;
        }
        EXPECT_EQ(made.rfind(refusal, 0), 0u) << made;
        EXPECT_EQ(owner, "<none>") << "no database was made";
        EXPECT_EQ(joined, "false") << "the maintenance login joined no such role";
    }
}

// An existing database is used with the login role typed beside it, and that role goes to
// DBConnect.ini and from there, password and all, to the web application's Model.ini: the same
// roles are refused there, on page 1 and again by Apply (the rights may be given in between),
// before a table is built or a setting saved. An ordinary login role, CREATEDB included, owning
// the database is taken.
TEST_F(WizardTest, AnExistingDatabaseRefusesALoginRoleWithMoreRightsThanTheApplicationNeeds) {
    const std::string bootstrap = BootstrapRole();
    for (const ExcessRightCase& c : ExcessRightCases()) {
        // The bootstrap superuser has its rights from the start; every other role is ordinary
        // on page 1 and is given them before Apply.
        const std::string role = c.made.empty() ? bootstrap : OrdinaryLoginRole();
        SCOPED_TRACE(role + " " + c.made);
        const std::string database = EmptyDatabaseOf(role);
        const std::string inDatabase = testServer().connectionString(database);
        const std::string refusal = "Error : User name [" + role + "] " + c.refusal +
                                    ", more rights than the application may have!";
        std::filesystem::remove(paths.DBConnectIniPath);

        DBInitializationWizard& w = Open();
        w.WizardNext();
        ASSERT_EQ(w.WizardStep(), 1);
        ASSERT_NO_FATAL_FAILURE(ChooseExisting(w, database));
        w.fields().roleUser = role;
        w.fields().rolePassword = c.made.empty() ? testServer().password : "pw";
        if (!c.made.empty()) {
            w.WizardNext();
            ASSERT_EQ(w.WizardResult(), "") << "an ordinary login role passes page 1";
            w.WizardNext();
            ASSERT_EQ(w.screen().page, 3);
            GiveRights(role, c.made);
            w.WizardNext(); // Apply
            if (c.refusal.empty()) {
                EXPECT_EQ(w.WizardResult(), "");
                EXPECT_EQ(w.WizardStep(), 4);
                EXPECT_EQ(
                    QueryValue(
                        inDatabase,
                        "SELECT count(*) FROM pg_tables WHERE schemaname = "
                        "'public' AND tableowner = " +
                            PgConnection(inDatabase, test::kTestWaitLimits).quoteLiteral(role)),
                    "12");
                EXPECT_EQ(Stored("UserName"), role);
                continue;
            }
            EXPECT_EQ(w.WizardResult(), refusal);
            EXPECT_EQ(w.WizardStep(), 3);
            EXPECT_TRUE(w.screen().statusError);
            EXPECT_EQ(w.screen().status, refusal);
            EXPECT_NE(w.screen().steps.find("role...Failed\r\n2)"), std::string::npos)
                << w.screen().steps;
            w.WizardBack();
            w.WizardBack();
            ASSERT_EQ(w.screen().page, 1);
        }
        w.WizardNext(); // Next on page 1
        ExpectRefusedOnPageOne(w, refusal);

        // Nothing changed: no table built, no connection saved for the program or the web.
        EXPECT_EQ(
            QueryValue(inDatabase, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
            "0");
        EXPECT_FALSE(std::filesystem::exists(paths.DBConnectIniPath));
        wizard.reset();
    }
}

// The server keeps names in UTF-8 but a login sends the program's Latin-1 bytes as they
// stand, so a name with a letter beyond ASCII could be created and never be logged in with.
TEST_F(WizardTest, NamesBeyondAsciiAreRefusedBeforeAnythingIsCreated) {
    DBInitializationWizard& w = Open();
    w.WizardNext();
    ASSERT_EQ(w.WizardStep(), 1);
    const struct {
        std::string database, role, field;
    } cases[] = {
        {Unique("plain_"), Unique("M\xFCller_"), "User name"},
        {Unique("Caf\xE9_"), Unique("plain_"), "Database name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        databases.push_back(c.database);
        roles.push_back(c.role);
        w.fields().databaseName = c.database;
        w.fields().roleUser = c.role;
        w.WizardNext();
        EXPECT_EQ(w.WizardStep(), 1);
        EXPECT_TRUE(w.screen().statusError);
        EXPECT_EQ(w.WizardResult().rfind("Error : " + c.field, 0), 0u) << w.WizardResult();
        EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{}));
    }
}

TEST_F(WizardTest, AnExistingEmptyDatabaseGetsItsTablesAndKeepsItsData) {
    test::TestDatabase existing;
    // The application's own ordinary login role owns the database it is to use.
    const std::string role = OrdinaryLoginRole();
    PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
    admin.exec("ALTER DATABASE " + admin.quoteIdentifier(existing.name()) + " OWNER TO " +
               admin.quoteIdentifier(role));
    DBInitializationWizard& w = Open();
    w.WizardNext();
    ASSERT_NO_FATAL_FAILURE(ChooseExisting(w, existing.name()));
    w.fields().roleUser = role;
    w.fields().rolePassword = "pw";

    w.WizardNext();
    ASSERT_EQ(w.WizardResult(), "");
    EXPECT_EQ(w.fields().databaseName, existing.name());
    EXPECT_FALSE(w.fields().defaultData) << "import is chosen for an existing database";
    w.WizardNext();
    w.WizardNext();
    EXPECT_EQ(w.WizardResult(), "");
    EXPECT_EQ(QueryValue(existing.connectionString(),
                         "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
              "12");
    EXPECT_EQ(QueryValue(existing.connectionString(), "SELECT count(*) FROM tblogin"), "1");
    EXPECT_NE(w.screen().steps.find("1) Creating new database and login role...Success"),
              std::string::npos);
}

TEST_F(WizardTest, AFailedApplyMarksTheRestFailedAndASecondApplyAppends) {
    DBInitializationWizard& w = Open();
    TypeNew(w);
    w.WizardNext();
    w.WizardNext();
    w.WizardNext();
    // Someone else takes the name between the check and Apply: it is theirs, not dropped.
    PgConnection admin(testServer().connectionString("postgres"), test::kTestWaitLimits);
    admin.exec("CREATE DATABASE " + admin.quoteIdentifier(w.fields().databaseName));

    w.WizardNext();
    EXPECT_EQ(w.WizardStep(), 3);
    EXPECT_TRUE(w.screen().statusError);
    EXPECT_EQ(w.screen().nextCaption, "Apply");
    EXPECT_TRUE(w.screen().back.enabled);
    EXPECT_EQ(w.screen().steps, "1) Creating new database and login role...Failed\r\n"
                                "2) Building data tables for new database...Failed\r\n"
                                "3) Initializing the data tables with default data...Failed\r\n"
                                "4) Validating database configuration file....Failed\r\n"
                                "5) Saving database configuration file.");
    EXPECT_FALSE(std::filesystem::exists(paths.DBConnectIniPath));

    admin.exec("DROP DATABASE " + admin.quoteIdentifier(w.fields().databaseName));
    w.WizardNext();
    EXPECT_EQ(w.WizardResult(), "");
    EXPECT_NE(w.screen().steps.find("role...Failed...Success\r\n2)"), std::string::npos)
        << w.screen().steps;
}

TEST_F(WizardTest, ASaveThatFailsIsReportedAndNothingClaimsSuccess) {
    test::ReadOnlyFolder readOnly(folder.path() / "Data");
    if (!readOnly.Usable())
        GTEST_SKIP() << "no way to make a folder read-only here";
    DBInitializationWizard& w = Open();
    TypeNew(w);
    w.WizardNext();
    w.WizardNext();
    w.WizardNext();
    w.WizardNext(); // Apply: the database is made, the settings cannot be saved

    EXPECT_NE(w.WizardResult(), "");
    EXPECT_EQ(w.WizardStep(), 3);
    EXPECT_TRUE(w.screen().statusError);
    EXPECT_NE(w.screen().status.find(paths.DBConnectIniPath), std::string::npos)
        << w.screen().status;
    EXPECT_EQ(w.screen().status.find("successfully"), std::string::npos);
    EXPECT_EQ(w.screen().steps.substr(w.screen().steps.rfind("5)")),
              "5) Saving database configuration file....Failed");
    EXPECT_NE(w.screen().nextCaption, "Finish");
    ASSERT_EQ(host.problems.size(), 1u);
    EXPECT_NE(host.problems[0].find(paths.DBConnectIniPath), std::string::npos) << host.problems[0];
    EXPECT_FALSE(std::filesystem::exists(paths.DBConnectIniPath));
}

TEST_F(WizardTest, BackReturnsPageByPageAndClearsThatPagesTasks) {
    DBInitializationWizard& w = Open();
    TypeNew(w);
    w.WizardNext();
    w.WizardNext();
    w.WizardNext();
    ASSERT_EQ(w.WizardStep(), 3);
    w.WizardBack();
    EXPECT_EQ(w.screen().page, 2);
    EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{true, true, false, false}));
    w.WizardBack();
    EXPECT_EQ(w.screen().page, 1);
    EXPECT_EQ(w.WizardTasks(), (std::array<bool, 4>{}));
    w.WizardBack();
    EXPECT_EQ(w.screen().page, 0);
    EXPECT_FALSE(w.screen().back.visible);
    EXPECT_EQ(w.screen().title, "Database Configuration") << "Back keeps the caption";
    EXPECT_EQ(w.screen().nextCaption, "Next");
}

} // namespace
} // namespace lokmar
