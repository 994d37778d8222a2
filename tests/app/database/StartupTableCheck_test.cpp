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

} // namespace
} // namespace lokmar
