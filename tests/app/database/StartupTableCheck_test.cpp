/*
 * Tests the start-up check that the stored database connection works and that the required tables
 * exist. Some tests call CheckRequiredTablesForSection directly on the ini file; others create
 * FormScreenSizeSelection and read its route, the message shown and the loaded settings. Each
 * starts from a complete database with a protected DBConnect.ini, then damages one or the other
 * before the check runs.
 */
#include "Catalogue.h"
#include "ProgramFolderFixture.h"
#include "ProgramTables.h"
#include "ProtectedDbConnect.h"
#include "TestServer.h"
#include "app/setup/FormScreenSizeSelection.h"
#include "app/shell/MessageBox.h"
#include "app/startup/TableCheck.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/SchemaAdmin.h"
#include "db/SecretProtection.h"
#include "support/SilentListener.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace lokmar {
namespace {

// A manager's program folder whose DBConnect.ini the program wrote itself: password and
// connection string in their protected form.
class StartupTableCheck : public test::ProgramFolderFixture {
protected:
    test::TestDatabase db;
    QStringList messages;
    MessageBoxHandler previous;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        test::MakeManagerFolderComplete(folder.path());
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        ASSERT_NO_FATAL_FAILURE(test::WriteProtectedDbConnect(folder, db));
        // Empties whatever saving the file has left in memory, so settings a test finds later were
        // loaded by the code it runs.
        dbConnectSettings() = {};
        StartupProgramFolder() = folder.path().string();
        previous = SetMessageBoxHandler([this](const QString& text) { messages << text; });
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        ProgramFolderFixture::TearDown();
        dbConnectSettings() = {};
    }

    std::string dbConnectIni() const { return folder.file("Data/DBConnect.ini"); }
    void dropOneTable() { test::RunSql(db.connectionString(), "DROP TABLE tbcomlog CASCADE"); }
};

TEST_F(StartupTableCheck, ProtectedConnectionStringPassesWithTwelveTablesAndFailsWithEleven) {
    std::string whyNot;
    EXPECT_TRUE(CheckRequiredTablesForSection("DB", dbConnectIni(), &whyNot));
    dropOneTable();
    EXPECT_FALSE(CheckRequiredTablesForSection("DB", dbConnectIni(), &whyNot));
    // The reason names the missing table, so a check that failed for another cause, such as a lost
    // connection, would not pass here.
    EXPECT_EQ(whyNot, "the database has no table tbcomlog.");
}

// Each way the check fails names its own reason, so the user can tell them apart.
TEST_F(StartupTableCheck, AFailedCheckSaysWhy) {
    // said lists fragments that must each occur in the reason, because the server's own wording
    // around them can vary.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> said;
    };
    const std::string ini = dbConnectIni();
    // The cases run in this order on one database and one file, and nothing is restored between
    // them. The dropped tables stay gone, but the wrong password fails before tables can be looked
    // at; removing the file comes last because it takes the stored connection away.
    const Case cases[] = {
        {"two tables missing",
         [&] { test::RunSql(db.connectionString(), "DROP TABLE tbcomlog, tbmaster CASCADE"); },
         {"the database has no table tbcomlog, tbmaster."}},
        {"wrong password",
         [&] {
             DbLogin login = db.login();
             login.password = "not the password";
             WriteIniValue("DB", "ConnectionString", AdminConnectionTemplate(login), ini);
         },
         {"the database cannot be reached: ", "password authentication failed"}},
        {"nothing stored",
         [&] { std::filesystem::remove(ini); },
         {"no connection is stored in " + ini}},
    };
    for (const Case& c : cases) {
        c.arrange();
        std::string whyNot;
        EXPECT_FALSE(CheckRequiredTablesForSection("DB", ini, &whyNot)) << c.what;
        for (const std::string& part : c.said)
            EXPECT_NE(whyNot.find(part), std::string::npos) << c.what << ": " << whyNot;
    }
}

TEST_F(StartupTableCheck, ClearConnectionStringOfAnOlderFileStillWorks) {
    WriteIniValue("DB", "ConnectionString", db.connectionString(), dbConnectIni());
    // The reason is optional: without the third argument the check just returns its result.
    EXPECT_TRUE(CheckRequiredTablesForSection("DB", dbConnectIni()));
}

TEST_F(StartupTableCheck, ManagerStartLoadsTheSettingsBeforeAnythingUsesThem) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    dropOneTable(); // no main window, so no buffer view loads the settings on the way
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_EQ(form.decision().route, StartupRoute::TablesMissing);
    // The message, then which of its two causes holds.
    EXPECT_EQ(messages, QStringList{QString::fromStdString(AppMsg(2)) +
                                    "\n\nReason: the database has no table tbcomlog."});
    // The loaded connection string must be the clear one, although the file holds it with the
    // protected prefix.
    EXPECT_EQ(dbConnectSettings().ConnectionString.find(kProtectedPrefix), std::string::npos);
    EXPECT_EQ(dbConnectSettings().DatabaseName, db.name());
    EXPECT_EQ(dbConnectSettings().UserPassword, db.login().password);
}

TEST_F(StartupTableCheck, DatabaseThatDoesNotAnswerEndsTheCheckWithinSecondsWithMessage2) {
    test::SilentListener silent; // a server that takes the connection and never answers
    DbLogin login = db.login();
    // Only the port differs from the good login, so the connection is accepted but the PostgreSQL
    // handshake is never answered.
    login.port = std::to_string(silent.port());
    WriteIniValue("DB", "ConnectionString", AdminConnectionTemplate(login), dbConnectIni());
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    const auto start = std::chrono::steady_clock::now();
    auto& form = Forms::Default<FormScreenSizeSelection>();
    // Loading the form runs the check before Default returns, so timing that one call measures the
    // whole wait.
    const auto took = std::chrono::steady_clock::now() - start;
    // An unreachable database takes the same route as missing tables; only the reason in the
    // message tells them apart.
    EXPECT_EQ(form.decision().route, StartupRoute::TablesMissing);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromStdString(AppMsg(2)) +
                                       "\n\nReason: the database cannot be reached: "))
        << messages[0].toStdString();
    // Without this, a check that gave up before connecting would also be fast and pass the time
    // limit.
    EXPECT_GE(silent.accepted(), 1) << "the check did try the server";
    EXPECT_LT(took, std::chrono::seconds(10)) << "the connect wait is bounded (2 s)";
}

} // namespace
} // namespace lokmar
