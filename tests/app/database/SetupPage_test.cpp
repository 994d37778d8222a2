/*
 * Drives the first-start setup page and its modal database wizard through real clicks against a
 * test server, then checks the widgets, the ini files and the server's catalogues. A test writes
 * its settings, creates FormScreenSizeSelection, which picks its start-up route while loading, and
 * then works the page. The wizard blocks the click that opens it, so its steps are queued on a
 * zero timer beforehand and run inside its event loop. Message boxes go to a handler that collects
 * their text in the fixture, and a test clears that list before the click whose boxes it counts.
 * The failure tests make Data/ read-only or type unsendable characters, and check that the user
 * stays where they were.
 */
#include "Catalogue.h"
#include "LeftClick.h"
#include "ProgramFolderFixture.h"
#include "ProgramTables.h"
#include "ProtectedDbConnect.h"
#include "TestServer.h"
#include "app/setup/FormDBInitialization.h"
#include "app/setup/FormScreenSizeSelection.h"
#include "app/shell/MessageBox.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "core/ErrorTrap.h"
#include "db/DBConnectFile.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"
#include "db/SecretProtection.h"
#include "support/ReadOnlyFolder.h"
#include "ui/systray/SysTrayBackend.h"
#include "ui/toolkit/UCTitleBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include <unistd.h>

namespace lokmar {
namespace {

using test::LeftClick;

// With LOKMAR_SCREENSHOT_DIR set (tools/screenshot-setup.sh, on a virtual X display), the
// windows the test walks through are saved there for the documentation.
void Screenshot(QWidget* window, const char* name) {
    const QByteArray folder = qgetenv("LOKMAR_SCREENSHOT_DIR");
    // Without the variable this returns before touching the window, so ordinary runs neither wait
    // nor write pictures.
    if (folder.isEmpty())
        return;
    window->raise();
    window->activateWindow();
    QElapsedTimer clock;
    clock.start();
    // Events are pumped for 300 ms in slices of at most about 20 ms, so that the raise, the layout
    // and the painting have happened before the window is grabbed.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) +
                        QStringLiteral(".png"));
}

// Holds what the setup tests share: collected message texts, the handler to put back, and the
// names of databases and roles a test may create. The in-memory database settings are emptied
// before and after each test, since they outlive the fixture and would otherwise carry over.
class SetupPage : public test::ProgramFolderFixture {
protected:
    QStringList messages;
    MessageBoxHandler previous;
    // Must stay declared before the two references below, which bind to its members. As a fixture
    // member it is destroyed after TearDown has run.
    test::DroppedAtEnd made;
    std::vector<std::string>& databases = made.databases;
    std::vector<std::string>& roles = made.roles;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        test::MakeManagerFolderComplete(folder.path());
        StartupProgramFolder() = folder.path().string();
        // Collecting the text replaces a box that would wait for a user. The lambda captures this
        // fixture, so it must not stay installed once the test is over; TearDown puts the previous
        // handler back.
        previous = SetMessageBoxHandler([this](const QString& text) { messages << text; });
        SysTrayBackendFactory() = [] { return std::make_unique<RecordingSysTrayBackend>(); };
        dbConnectSettings() = {};
        // Screenshots show the real button faces of the program folder.
        if (!qEnvironmentVariableIsEmpty("LOKMAR_SCREENSHOT_DIR"))
            std::filesystem::create_directory_symlink(LOKMAR_PROGRAM_DIR "/Images",
                                                      folder.path() / "Images");
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        ProgramFolderFixture::TearDown();
        // Comes after the base class's TearDown, so settings still in use or filled in during that
        // step are emptied too.
        dbConnectSettings() = {};
    }

    // Walks the wizard from page 0 to "Finish" with the test server's maintenance login.
    void DriveWizard(const std::string& database, const std::string& role) {
        // The wizard is looked up, not created: the click on the setup page has already loaded it
        // when the timer runs this. An ASSERT that fails in here ends this helper only, not the
        // test that called it.
        auto* wizard = Forms::IfLoaded<FormDBInitialization>();
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->txtDBpassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(wizard->txtDBpassword->text(), QStringLiteral("m4Rt8kQz"));
        const DbLogin maintenance = test::testServer().login("postgres");
        wizard->txtDBhost->setText(QString::fromStdString(maintenance.host));
        wizard->txtDBport->setText(QString::fromStdString(maintenance.port));
        wizard->txtDBusername->setText(QString::fromStdString(maintenance.userName));
        wizard->txtDBpassword->setText(QString::fromLatin1(maintenance.password.c_str()));
        Screenshot(wizard, "wizard-page0");
        LeftClick(wizard->cmdNext);
        // The status line is printed on failure because the wizard reports there why it stayed on
        // a page.
        ASSERT_TRUE(wizard->Frame[1]->isVisible()) << wizard->labStatus->text().toStdString();
        EXPECT_EQ(wizard->DBinTitleBar->Caption(), QStringLiteral("Data Import"));
        EXPECT_TRUE(wizard->Option2[1]->isChecked());
        EXPECT_GT(wizard->Combo1->count(), 0);
        wizard->txtNewDB[0]->setText(QString::fromStdString(database));
        wizard->txtNewDB[1]->setText(QString::fromStdString(role));
        // The role's password is masked like the other, and its own box shows it on request.
        EXPECT_EQ(wizard->txtNewDB[2]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(wizard->txtNewDB[2]->text(), QStringLiteral("quintelo"));
        wizard->chkShowRolePass->setChecked(true);
        EXPECT_EQ(wizard->txtNewDB[2]->echoMode(), QLineEdit::Normal);
        wizard->chkShowRolePass->setChecked(false);
        EXPECT_EQ(wizard->txtNewDB[2]->echoMode(), QLineEdit::Password);
        Screenshot(wizard, "wizard-page1");
        LeftClick(wizard->cmdNext);
        ASSERT_TRUE(wizard->Frame[2]->isVisible()) << wizard->labStatus->text().toStdString();
        EXPECT_TRUE(wizard->Option1[0]->isChecked());
        Screenshot(wizard, "wizard-page2");
        LeftClick(wizard->cmdNext);
        ASSERT_TRUE(wizard->Frame[3]->isVisible());
        // One button carries the whole walk: it turns pages 0 to 2, reads "Apply" on page 3 and
        // "Finish" once the work has succeeded. Its caption is therefore the test for how far the
        // wizard got.
        EXPECT_EQ(ButtonCaption(wizard->cmdNext), QStringLiteral("Apply"));
        Screenshot(wizard, "wizard-page3");
        LeftClick(wizard->cmdNext);
        EXPECT_EQ(ButtonCaption(wizard->cmdNext), QStringLiteral("Finish"))
            << wizard->labStatus->text().toStdString();
        // Saving the configuration is the fifth and last step reported, so a label ending in its
        // success line shows that Apply ran to the end.
        EXPECT_TRUE(wizard->labNewDB[4]->text().endsWith(
            QStringLiteral("5) Saving database configuration file....Success")));
        EXPECT_FALSE(wizard->cmdBack->isEnabled());
        Screenshot(wizard, "wizard-finished");
        // This press on "Finish" closes the wizard and so lets the blocked click in the calling
        // test return.
        LeftClick(wizard->cmdNext);
    }
};

TEST_F(SetupPage, FirstStartSetsUpTheDatabaseWithTheWizardAndReachesTheMainWindow) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}, {"optShowInSysTray", "0"}});
    const std::string database = "TKV-40_" + std::to_string(getpid());
    // The quote, semicolon and brace have a meaning of their own in SQL text or in connection
    // strings, so this role name comes through unchanged only if it is quoted wherever it is used.
    // The process id keeps parallel runs apart.
    const std::string role = "TKV-40'r;{" + std::to_string(getpid());
    // Both names are listed before anything is created, so they are on record for the clean-up
    // even if the test stops halfway.
    databases.push_back(database);
    roles.push_back(role);

    auto& form = Forms::Default<FormScreenSizeSelection>();
    // The route is already decided when Default returns, which is why Configure has to come first.
    ASSERT_EQ(form.decision().route, StartupRoute::SetupPage);
    EXPECT_TRUE(form.Frame5->isVisible());
    EXPECT_EQ(form.Combo3->currentText(), QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(form.Combo3->isEnabled());
    for (QLineEdit* box : {form.Text1, form.Text6, form.Text3, form.Text4, form.Text5})
        EXPECT_EQ(box->text(), QStringLiteral("0")) << box->objectName().toStdString();
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_FALSE(form.Command2->isEnabled());
    Screenshot(&form, "setup-page");

    bool driven = false;
    // Queued before the click because the click does not return while the wizard is open. The
    // timer fires in the wizard's own event loop; driven stays false if that loop never ran.
    QTimer::singleShot(0, [&] {
        DriveWizard(database, role);
        driven = true;
    });
    LeftClick(form.buInitialDBTables); // modal: returns once the wizard is closed
    ASSERT_TRUE(driven);
    EXPECT_EQ(Forms::IfLoaded<FormDBInitialization>(), nullptr);

    // The page shows what the wizard stored, and the stored database passes the check.
    EXPECT_EQ(form.Text3->text().toStdString(), database);
    // Reading the odd role name back from the page shows that it survived both the creation and
    // the round trip through the stored configuration.
    EXPECT_EQ(form.Text4->text().toStdString(), role);
    EXPECT_EQ(form.Text5->text(), QStringLiteral("quintelo"));
    EXPECT_TRUE(form.Command1->isEnabled());
    const std::string stored =
        ReadIniText("DB", "UserPassword", folder.file("Data/DBConnect.ini"), 4096);
    // rfind with start position 0 can match at index 0 only, so this is a "starts with" test: 0
    // means the prefix is there, npos that it is not. The page shows the password in clear while
    // the file keeps the protected form.
    EXPECT_EQ(stored.rfind(std::string(kProtectedPrefix), 0), 0u);

    messages.clear();
    LeftClick(form.buConnectionTest);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Connection test result: success")});
    EXPECT_EQ(LastMessageBoxTitle(), QStringLiteral("Connection Test"));
    Screenshot(&form, "setup-page-tested");

    LeftClick(form.Command1);
    // OK has to clear the first-start flag in the file, for the next start, and in memory, for
    // this run; the two are checked separately.
    EXPECT_EQ(ReadIniValue("Application", "optFirstTimeStart", folder.file("Setting.ini")), "0");
    EXPECT_EQ(appSettings().optFirstTimeStart, 0);
    EXPECT_NE(Forms::IfLoaded<FormCommunication>(), nullptr);
    // The page is not necessarily gone when the click returns, so events are pumped until it has
    // been unloaded.
    EXPECT_TRUE(PumpUntil([] { return Forms::IfLoaded<FormScreenSizeSelection>() == nullptr; }));
    EXPECT_EQ(dbConnectSettings().DatabaseName, database);
    EXPECT_EQ(dbConnectSettings().Mode, "PostgreSQL");
}

// Walks the wizard to its Apply with Data/ read-only: the database is made, its settings cannot
// be saved.
TEST_F(SetupPage, AWizardThatCannotSaveSaysSoAndThePageStays) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}, {"optShowInSysTray", "0"}});
    const std::string database = "TKV-40_ro" + std::to_string(getpid());
    const std::string role = "TKV-40_ro" + std::to_string(getpid());
    databases.push_back(database);
    roles.push_back(role);
    auto& form = Forms::Default<FormScreenSizeSelection>();
    ASSERT_EQ(form.decision().route, StartupRoute::SetupPage);
    // Locked after the page has loaded and before the wizard opens, so start-up still finds a
    // writable folder and the wizard's save is what meets the refusal.
    test::ReadOnlyFolder readOnly(folder.path() / "Data");
    // If the folder stayed writable, Apply would succeed and the checks below would fail for a
    // reason that has nothing to do with the program.
    if (!readOnly.Usable())
        GTEST_SKIP() << "no way to make a folder read-only here";
    const std::string ini = folder.file("Data/DBConnect.ini");

    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* wizard = Forms::IfLoaded<FormDBInitialization>();
        ASSERT_NE(wizard, nullptr);
        const DbLogin maintenance = test::testServer().login("postgres");
        wizard->txtDBhost->setText(QString::fromStdString(maintenance.host));
        wizard->txtDBport->setText(QString::fromStdString(maintenance.port));
        wizard->txtDBusername->setText(QString::fromStdString(maintenance.userName));
        wizard->txtDBpassword->setText(QString::fromLatin1(maintenance.password.c_str()));
        LeftClick(wizard->cmdNext);
        wizard->txtNewDB[0]->setText(QString::fromStdString(database));
        wizard->txtNewDB[1]->setText(QString::fromStdString(role));
        LeftClick(wizard->cmdNext);
        LeftClick(wizard->cmdNext);
        // Emptied just before Apply, so the count of one further down covers the boxes of that
        // press alone.
        messages.clear();
        LeftClick(wizard->cmdNext); // Apply
        const QString status = wizard->labStatus->text();
        EXPECT_FALSE(status.contains(QStringLiteral("successfully"))) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromStdString(ini))) << status.toStdString();
        EXPECT_TRUE(wizard->labNewDB[4]->text().endsWith(
            QStringLiteral("5) Saving database configuration file....Failed")));
        // The steps before the save may have succeeded, but a failed save must not turn the button
        // into "Finish", which would pass the setup off as complete.
        EXPECT_NE(ButtonCaption(wizard->cmdNext), QStringLiteral("Finish"));
        // The red line wraps inside the window: every word of it is on screen.
        EXPECT_GE(wizard->labStatus->x(), 0);
        // Qt's right() is x + width - 1: a label at x 10 that is 300 wide ends at 309. Together
        // with the check on x, this keeps the label inside the window's sides.
        EXPECT_LE(wizard->labStatus->geometry().right(), wizard->width());
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines. The check after it keeps the text above the
        // buttons.
        EXPECT_GE(wizard->labStatus->height(),
                  wizard->labStatus->heightForWidth(wizard->labStatus->width()));
        EXPECT_LE(wizard->labStatus->geometry().bottom(), wizard->cmdNext->y());
        Screenshot(wizard, "wizard-save-failed");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(ini))) << messages[0].toStdString();
        // There is no "Finish" to press after a failed save, so the close button ends the modal
        // loop and lets the click below return.
        LeftClick(wizard->cmdClose);
        driven = true;
    });
    LeftClick(form.buInitialDBTables);
    ASSERT_TRUE(driven);
    EXPECT_EQ(Forms::IfLoaded<FormScreenSizeSelection>(), &form);
    EXPECT_TRUE(form.Frame5->isVisible());
    // With no configuration saved, OK stays disabled and the main window cannot be reached from
    // here.
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
}

// A character outside Latin-1 in a box of the wizard has no byte: Next stays on the page with the
// box named on the red status line, and logs it. It used to go out as "?": a role "ŁOK" was made
// as "?OK", a password silently changed. Next is pressed on to Apply, so a "?" that got through
// would be created. A Latin-1 "é" goes on as its byte.
TEST_F(SetupPage, TheWizardRefusesACharacterOutsideLatin1AndCreatesNothing) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}, {"optShowInSysTray", "0"}});
    const std::string pid = std::to_string(getpid());
    const std::string database = "TKV-40_lat" + pid;
    const std::string role = "TKV-40_lat" + pid;
    // The names with "?" are what the server would be given if the Ł were replaced instead of
    // refused. They are listed as well, so that such a failure leaves nothing behind unrecorded.
    databases.insert(databases.end(), {database, "?KV_" + pid});
    roles.insert(roles.end(), {role, "?OK_" + pid});
    auto& form = Forms::Default<FormScreenSizeSelection>();
    ASSERT_EQ(form.decision().route, StartupRoute::SetupPage);
    const DbLogin maintenance = test::testServer().login("postgres");
    // The table is built before the wizard exists, so a page 0 box is held as a pointer to member
    // and applied to the wizard later. Page 1 boxes sit in an array and are chosen by index, with
    // box left null.
    struct Case {
        int page;
        QLineEdit* FormDBInitialization::*box; // page 0's boxes
        int newDbRow;                          // page 1's txtNewDB row, else -1
        QString text;
        const char* label;
    };
    // Page 0 cases must come first: the walk goes forward only, and once page 1 is open it does
    // not return. Latin-1 ends at U+00FF, so U+20AC and U+0141 both lie outside it.
    const Case cases[] = {
        {0, &FormDBInitialization::txtDBpassword, -1,
         QString::fromStdString(maintenance.password) + QChar(0x20AC), "Password"},
        {0, &FormDBInitialization::txtDBusername, -1, QString::fromUtf8("postgres\u0141"),
         "User name"},
        {1, nullptr, 1, QString::fromUtf8("\u0141OK_") + QString::fromStdString(pid), "User name"},
        {1, nullptr, 0, QString::fromUtf8("\u0141KV_") + QString::fromStdString(pid),
         "Database name"},
        {1, nullptr, 2, QString::fromUtf8("quint\u20AClo"), "Password"},
    };

    // Kept in a lambda of its own so that a failed ASSERT leaves only the walk, and the timer's
    // code after it still closes the wizard.
    const auto walk = [&](FormDBInitialization* wizard) {
        const auto fillPage0 = [&] {
            wizard->txtDBhost->setText(QString::fromStdString(maintenance.host));
            wizard->txtDBport->setText(QString::fromStdString(maintenance.port));
            wizard->txtDBusername->setText(QString::fromStdString(maintenance.userName));
            wizard->txtDBpassword->setText(QString::fromLatin1(maintenance.password.c_str()));
        };
        const auto fillPage1 = [&] {
            wizard->txtNewDB[0]->setText(QString::fromStdString(database));
            wizard->txtNewDB[1]->setText(QString::fromStdString(role));
            wizard->txtNewDB[2]->setText(QStringLiteral("quintelo"));
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " on page " + std::to_string(c.page));
            if (c.page == 0) {
                // Good values go into every box first and then one is spoiled, so a refusal can
                // have only that one cause and nothing is left over from the case before.
                fillPage0();
                (wizard->*c.box)->setText(c.text);
            } else {
                // Only the first page 1 case has to turn the page. A refusal keeps the wizard
                // there, so the later cases find it open.
                if (!wizard->Frame[1]->isVisible()) {
                    fillPage0();
                    LeftClick(wizard->cmdNext);
                    ASSERT_TRUE(wizard->Frame[1]->isVisible())
                        << wizard->labStatus->text().toStdString();
                }
                fillPage1();
                wizard->txtNewDB[c.newDbRow]->setText(c.text);
            }
            std::vector<std::string> trapped;
            {
                // The inner block limits the collector to the presses, so it does not record
                // errors from other steps.
                TrapsCollected collect([&](std::string_view, std::string_view tag,
                                           std::string_view) { trapped.emplace_back(tag); });
                // On to Apply: only a refusal keeps the wizard where it is.
                for (int press = c.page; press < 4; ++press) {
                    // A page 0 case presses up to four times (0 to 1, 1 to 2, 2 to 3, Apply), a
                    // page 1 case up to three. "Finish" must not be pressed, as that would close
                    // the wizard the checks below still use.
                    if (ButtonCaption(wizard->cmdNext) == QStringLiteral("Finish"))
                        break;
                    LeftClick(wizard->cmdNext);
                }
            }
            ASSERT_NE(ButtonCaption(wizard->cmdNext), QStringLiteral("Finish"));
            // "User name" and "Password" are labels on both pages, so the message alone does not
            // tell which box was refused; the visible page does.
            EXPECT_TRUE(wizard->Frame[c.page]->isVisible());
            EXPECT_EQ(wizard->labStatus->text(),
                      QStringLiteral("Error : %1 holds a character outside Latin-1, which cannot "
                                     "be sent to the database server!")
                          .arg(QLatin1String(c.label)));
            EXPECT_TRUE(wizard->labStatus->styleSheet().contains(QStringLiteral("255, 0, 0")));
            EXPECT_FALSE(trapped.empty());
            // Each refused press may log again, so the number of entries is left open: there must
            // be at least one, and none with another tag.
            for (const std::string& tag : trapped)
                EXPECT_EQ(tag, "WizardNextError");
            // The box keeps what was typed, for the user to mend.
            const QLineEdit* box = c.page == 0 ? wizard->*c.box : wizard->txtNewDB[c.newDbRow];
            EXPECT_EQ(box->text(), c.text);
        }
        // Latin-1 passes as its byte.
        fillPage1();
        wizard->txtNewDB[2]->setText(QString::fromUtf8("quint\u00E9lo"));
        LeftClick(wizard->cmdNext);
        EXPECT_TRUE(wizard->Frame[2]->isVisible()) << wizard->labStatus->text().toStdString();
        // U+00E9 must arrive as the single byte E9, not as the two bytes C3 A9 of UTF-8. The walk
        // ends on page 2, before Apply, so this valid input creates nothing either.
        EXPECT_EQ(wizard->wizard().fields().rolePassword, "quint\xE9lo");
    };
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* wizard = Forms::IfLoaded<FormDBInitialization>();
        ASSERT_NE(wizard, nullptr);
        walk(wizard);
        // Closed whatever the walk found, so the modal wizard always returns.
        if (Forms::IfLoaded<FormDBInitialization>() == wizard)
            Forms::collection().unload(wizard);
        driven = true;
    });
    LeftClick(form.buInitialDBTables);
    ASSERT_TRUE(driven);
    const std::string postgres = test::testServer().connectionString("postgres");
    // In LIKE, "_" stands for any one character, so with pid 123 the pattern finds "?OK_123" and
    // also this test's own "TKV-40_lat123". The second condition takes the latter out; the
    // exact-name queries further down cover it.
    EXPECT_EQ(test::QueryValue(postgres, "SELECT count(*) FROM pg_roles WHERE rolname LIKE '%_" +
                                             pid + "' AND rolname NOT LIKE 'TKV%'"),
              "0");
    EXPECT_EQ(test::QueryValue(postgres, "SELECT count(*) FROM pg_database WHERE datname LIKE '%_" +
                                             pid + "' AND datname NOT LIKE 'TKV%'"),
              "0");
    EXPECT_EQ(
        test::QueryValue(postgres, "SELECT count(*) FROM pg_roles WHERE rolname = '" + role + "'"),
        "0");
    EXPECT_EQ(test::QueryValue(postgres, "SELECT count(*) FROM pg_database WHERE datname = '" +
                                             database + "'"),
              "0");
}

// Starts from a complete database and a good stored configuration, so that the read-only folder is
// the one thing that can stop OK. The first-start flag brings up the setup page all the same.
TEST_F(SetupPage, OkThatCannotSaveSaysSoAndThePageStays) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    ASSERT_NO_FATAL_FAILURE(test::WriteProtectedDbConnect(folder, db));
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}, {"optShowInSysTray", "0"}});
    auto& form = Forms::Default<FormScreenSizeSelection>();
    ASSERT_EQ(form.decision().route, StartupRoute::SetupPage);
    // The connection test must pass first, since it is what enables OK; the folder is locked only
    // afterwards.
    LeftClick(form.buConnectionTest);
    ASSERT_TRUE(form.Command1->isEnabled());
    test::ReadOnlyFolder readOnly(folder.path() / "Data");
    if (!readOnly.Usable())
        GTEST_SKIP() << "no way to make a folder read-only here";

    messages.clear();
    LeftClick(form.Command1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(folder.file("Data/DBConnect.ini"))))
        << messages[0].toStdString();
    // Setting.ini lies outside the locked Data folder and could have been written. Its flag still
    // being 1 shows that OK stopped at the failed save, so the next start opens the setup page
    // again.
    EXPECT_EQ(ReadIniValue("Application", "optFirstTimeStart", folder.file("Setting.ini")), "1");
    EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
    EXPECT_EQ(Forms::IfLoaded<FormScreenSizeSelection>(), &form);
    EXPECT_TRUE(form.Frame5->isVisible());
}

TEST_F(SetupPage, MissingTablesOpenThePageWhoseChecksDecideOkAndCancel) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    ASSERT_NO_FATAL_FAILURE(test::WriteProtectedDbConnect(folder, db));
    test::RunSql(db.connectionString(), "DROP TABLE tbcomlog");
    // With the first-start flag at 0, it is the table check and not the flag that leads to this
    // page.
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}, {"optShowInSysTray", "0"}});

    auto& form = Forms::Default<FormScreenSizeSelection>();
    ASSERT_EQ(form.decision().route, StartupRoute::TablesMissing);
    EXPECT_EQ(messages, QStringList{QString::fromStdString(AppMsg(2)) +
                                    "\n\nReason: the database has no table tbcomlog."});
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(AppMsg(3)));
    EXPECT_TRUE(form.Frame5->isVisible());
    EXPECT_FALSE(form.Frame2->isVisible());
    EXPECT_EQ(form.Text3->text().toStdString(), db.name());
    EXPECT_EQ(form.Text5->text().toStdString(), db.login().password);
    EXPECT_EQ(ReadIniValue("Application", "optFirstTimeStart", folder.file("Setting.ini")), "0");

    messages.clear();
    LeftClick(form.buConnectionTest);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Connection test result: failed\n"
                                                   "Reason: the database has no table tbcomlog.")});
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_GT(form.Combo4->count(), 0) << "the tables found are listed";

    // Cancel after a good check of the page, with the stored settings still lacking a table:
    // the program ends.
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    // The table is back, so this test passes and enables Cancel. It is then dropped again behind
    // the page's back, which leaves the page's last result good and the stored database incomplete
    // when Cancel is pressed.
    LeftClick(form.buConnectionTest);
    EXPECT_TRUE(form.Command2->isEnabled());
    test::RunSql(db.connectionString(), "DROP TABLE tbcomlog");
    LeftClick(form.Command2);
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
    EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
}

} // namespace
} // namespace lokmar
