#include "Catalogue.h"
#include "ProgramFolderFixture.h"
#include "ProtectedDbConnect.h"
#include "TestServer.h"
#include "app/forms/FormScreenSizeSelection.h"
#include "app/shell/MessageBox.h"
#include "app/startup/TableCheck.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/SchemaAdmin.h"
#include "db/SecretProtection.h"
#include "support/SilentListener.h"

#include <chrono>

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
        ASSERT_EQ(myDBCreate(db.login()), "");
        ASSERT_NO_FATAL_FAILURE(test::WriteProtectedDbConnect(folder, db));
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
    EXPECT_TRUE(CheckRequiredTablesForSection("DB", dbConnectIni()));
    dropOneTable();
    EXPECT_FALSE(CheckRequiredTablesForSection("DB", dbConnectIni()));
}

TEST_F(StartupTableCheck, ClearConnectionStringOfAnOlderFileStillWorks) {
    WriteIniValue("DB", "ConnectionString", db.connectionString(), dbConnectIni());
    EXPECT_TRUE(CheckRequiredTablesForSection("DB", dbConnectIni()));
}

TEST_F(StartupTableCheck, ManagerStartLoadsTheSettingsBeforeAnythingUsesThem) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    dropOneTable(); // no main window, so no buffer view loads the settings on the way
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_EQ(form.decision().route, StartupRoute::TablesMissing);
    EXPECT_EQ(messages, QStringList{QString::fromStdString(AppMsg(2))});
    EXPECT_EQ(dbConnectSettings().ConnectionString.find(kProtectedPrefix), std::string::npos);
    EXPECT_EQ(dbConnectSettings().DatabaseName, db.name());
    EXPECT_EQ(dbConnectSettings().UserPassword, db.login().password);
}

TEST_F(StartupTableCheck, DatabaseThatDoesNotAnswerEndsTheCheckWithinSecondsWithMessage2) {
    test::SilentListener silent; // a server that takes the connection and never answers
    DbLogin login = db.login();
    login.port = std::to_string(silent.port());
    WriteIniValue("DB", "ConnectionString", AdminConnectionTemplate(login), dbConnectIni());
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    const auto start = std::chrono::steady_clock::now();
    auto& form = Forms::Default<FormScreenSizeSelection>();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(form.decision().route, StartupRoute::TablesMissing);
    EXPECT_EQ(messages, QStringList{QString::fromStdString(AppMsg(2))});
    EXPECT_GE(silent.accepted(), 1) << "the check did try the server";
    EXPECT_LT(took, std::chrono::seconds(10)) << "the connect wait is bounded (2 s)";
}

} // namespace
} // namespace lokmar
