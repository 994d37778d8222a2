#include "ProgramFolderFixture.h"
#include "app/setup/FormScreenSizeSelection.h"
#include "app/shell/MessageBox.h"
#include "app/shell/ProgramClose.h"
#include "app/shell/TerminationSignals.h"
#include "app/startup/InstanceLock.h"
#include "app/window/FormCommunication.h"
#include "core/ErrorTrap.h"
#include "db/DBConnectFile.h"
#include "ui/systray/SysTrayBackend.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>

namespace lokmar {
namespace {

class StartupFormTest : public test::ProgramFolderFixture {
protected:
    QStringList messages;
    MessageBoxHandler previous;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        test::MakeManagerFolderComplete(folder.path());
        StartupProgramFolder() = folder.path().string();
        previous = SetMessageBoxHandler([this](const QString& text) { messages << text; });
        SysTrayBackendFactory() = [] { return std::make_unique<RecordingSysTrayBackend>(); };
        WriteIniValue("Restart", "Stage", "2", folder.file("Restart/Restart.ini"));
        WriteIniValue("Restart", "StartOK", "1", folder.file("Restart/Restart.ini"));
        // Marks of an earlier run that every start must reset.
        WriteIniValue("Restart", "RestartFlag", "1", folder.file("Restart/Restart.ini"));
        WriteIniValue("Restart", "SelfCloseOK", "1", folder.file("Restart/Restart.ini"));
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        ProgramFolderFixture::TearDown();
    }
};

TEST_F(StartupFormTest, UtilityIgnoresFirstStartAndLaunchesTheMainWindow) {
    Configure({{"optLiteModeNoDB", "1"}, {"optFirstTimeStart", "1"}, {"optShowInSysTray", "0"}});
    Forms::Default<FormScreenSizeSelection>();
    auto* main = Forms::IfLoaded<FormCommunication>();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isHidden());
    // The caption is the program's name, ten blanks and its model code, as its title label.
    const AppIdentity& identity = appIdentity();
    EXPECT_EQ(main->windowTitle().toStdString(),
              identity.AppDisplayName + std::string(10, ' ') + identity.AppModelCode);
    EXPECT_TRUE(PumpUntil([] { return Forms::IfLoaded<FormScreenSizeSelection>() == nullptr; }));
    EXPECT_EQ(ReadIniValue("Application", "optFirstTimeStart", folder.file("Setting.ini")), "1");
    EXPECT_EQ(appSettings().optFirstTimeStart, 0);
    EXPECT_EQ(Restart("Stage"), "1");
    EXPECT_EQ(Restart("StartOK"), "1"); // the main window's load marked it again
    EXPECT_EQ(Restart("RestartFlag"), "0");
    EXPECT_EQ(Restart("SelfCloseOK"), "0");
    EXPECT_TRUE(messages.isEmpty());
    for (const char* folderName : {"Data/backup_restore", "debug", "services/setting"})
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / folderName)) << folderName;
}

TEST_F(StartupFormTest, ManagerWithoutDatabaseShowsMessageTwoThenTheSetupPage) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    // A server that is certainly not there: a closed port on the loopback address.
    WriteIniValue("DB", "ConnectionString",
                  "Driver={PostgreSQL UNICODE};Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=p;",
                  folder.file("Data/DBConnect.ini"));
    int programEnds = 0;
    const auto ending =
        QObject::connect(&Forms::collection(), &Forms::allFormsUnloaded, [&] { ++programEnds; });
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_EQ(form.decision().route, StartupRoute::TablesMissing);
    // Message 2, then the reason which of its causes holds.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromStdString(AppMsg(2)) + "\n\nReason: "))
        << messages[0].toStdString();
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(AppMsg(3)));
    EXPECT_TRUE(form.Frame5->isVisible());
    EXPECT_FALSE(form.Command1->isEnabled());
    // The user closes the page: nothing else is loaded, so the program ends.
    Pump(20);
    EXPECT_EQ(programEnds, 0);
    Forms::collection().unload(&form);
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }))
        << "a form is left open";
    QObject::disconnect(ending);
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
    EXPECT_EQ(ReadIniValue("Application", "optFirstTimeStart", folder.file("Setting.ini")), "0");
    // The start marks stand as the start wrote them.
    EXPECT_EQ(Restart("StartOK"), "0");
    EXPECT_EQ(Restart("Stage"), "1");
    EXPECT_EQ(Restart("RestartFlag"), "0");
    EXPECT_EQ(Restart("SelfCloseOK"), "0");
}

TEST_F(StartupFormTest, ManagerFirstStartStaysAsSetupPageWithoutTheCheck) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}});
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_EQ(form.decision().route, StartupRoute::SetupPage);
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(AppMsg(1)));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
}

// A character outside Latin-1 in a box of the page has no byte: the Connection Test fails with
// the box named and nothing is tried, OK's save writes nothing; both are logged. It used to go
// out as "?". A Latin-1 "é" is stored as its byte.
TEST_F(StartupFormTest, TheSetupPageRefusesACharacterOutsideLatin1) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}});
    auto& form = Forms::Default<FormScreenSizeSelection>();
    ASSERT_EQ(form.decision().route, StartupRoute::SetupPage);
    const std::string ini = folder.file("Data/DBConnect.ini");
    struct Case {
        QLineEdit* FormScreenSizeSelection::*box;
        const char* text; // UTF-8
        const char* label;
    };
    const Case cases[] = {
        {&FormScreenSizeSelection::Text5, "pass\u20AC", "Password"},
        {&FormScreenSizeSelection::Text4, "\u0141ok", "User name"},
        {&FormScreenSizeSelection::Text3, "TKV\u20AC", "Database Name"},
        {&FormScreenSizeSelection::Text1, "127.0.0.\u0661", "Host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A server that is certainly not there, so only the refusal can tell its own reason.
        for (const auto& [box, text] : {std::pair{form.Text1, "127.0.0.1"},
                                        {form.Text6, "1"},
                                        {form.Text3, "x"},
                                        {form.Text4, "u"},
                                        {form.Text5, "p"}})
            box->setText(QLatin1String(text));
        (form.*c.box)->setText(QString::fromUtf8(c.text));
        const std::string reason = std::string(c.label) +
                                   " holds a character outside Latin-1, which no database login "
                                   "can carry.";
        const std::string before = ReadIniText("DB", "ConnectionString", ini, 4096);
        std::vector<std::string> trapped;
        messages.clear();
        {
            TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
                trapped.emplace_back(tag);
            });
            form.RunConnectionTest();
            EXPECT_FALSE(form.Command1->isEnabled());
            EXPECT_FALSE(form.SaveDBConnectSettings());
        }
        EXPECT_EQ(messages,
                  (QStringList{QStringLiteral("Connection test result: failed\nReason: ") +
                                   QString::fromStdString(reason),
                               QString::fromStdString("The database settings were not saved to " +
                                                      ini + ": " + reason)}));
        EXPECT_EQ(trapped, (std::vector<std::string>{"RunConnectionTestError",
                                                     "SaveDBConnectSettingsError"}));
        EXPECT_EQ(ReadIniText("DB", "ConnectionString", ini, 4096), before);
        EXPECT_EQ((form.*c.box)->text(), QString::fromUtf8(c.text));
    }
    // Latin-1 is stored byte for byte.
    form.Text1->setText(QStringLiteral("127.0.0.1"));
    form.Text4->setText(QString::fromUtf8("Ren\u00E9"));
    form.Text5->setText(QString::fromUtf8("caf\u00E9"));
    messages.clear();
    EXPECT_TRUE(form.SaveDBConnectSettings());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ReadStoredDBValue("UserName", appPaths()), "Ren\xE9");
    EXPECT_EQ(ReadStoredDBValue("UserPassword", appPaths()), "caf\xE9");
}

TEST_F(StartupFormTest, SecondInstanceOnlyLeavesTheNote) {
    Configure({{"optLiteModeNoDB", "1"}});
    InstanceLock running(folder.file("temp/LokmarUtilities.lock"));
    // The lock above is this process's own; a second holder in the same process is refused
    // as well, because each open of the file is its own lock.
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_TRUE(form.SecondInstance());
    EXPECT_EQ(ReadIniValue("UI", "OpenBrowserNow", folder.file("temp/cache.ini")), "1");
    EXPECT_EQ(Restart("Stage"), "2");
    EXPECT_EQ(Restart("StartOK"), "1");
    EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
}

// A termination request while a box of the start-up is open closes the box and every form; the
// closed start-up form is freed once an event loop runs on. Each box is tried two ways: the real
// box, and a box whose loop runs on until the form is freed (Qt frees it in the box's own loop
// when that loop takes one more turn). What follows the box must not touch the freed form (the
// sanitizer build finds it when it does), and the program ends without a main window.
TEST_F(StartupFormTest, SigtermWhileAStartupBoxIsOpenEndsTheProgramCleanly) {
    struct Box {
        const char* name;
        std::map<std::string, std::string> application;
        const char* settingFile; // replaces Setting.ini when not null
        bool connectionTest;     // the box comes from the setup page's Connection Test
    };
    const Box boxes[] = {
        {"settings unusable", {}, "not a settings file\n", false},
        {"message 2", {{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}}, nullptr, false},
        {"screen fit",
         {{"optLiteModeNoDB", "1"}, {"appWidth", "100000"}, {"appHeight", "100000"}},
         nullptr,
         false},
        {"connection test", {{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}}, nullptr, true},
    };
    TerminationSignals termination([](int) { CloseProgramOnRequest(); });
    int run = 0;
    for (const bool realBox : {true, false}) {
        for (const Box& box : boxes) {
            SCOPED_TRACE(std::string(box.name) + (realBox ? ", real box" : ", loop runs on"));
            // A program folder of its own: the instance lock of the run before stays taken.
            const std::filesystem::path program = folder.path() / std::to_string(++run);
            std::filesystem::create_directories(program / "Restart");
            std::filesystem::create_directories(program / "Data");
            test::MakeManagerFolderComplete(program);
            std::filesystem::copy_file(std::filesystem::path(LOKMAR_SOURCE_DIR) /
                                           "dist/Setting.ini",
                                       program / "Setting.ini");
            for (const auto& [key, value] : box.application)
                WriteIniValue("Application", key, value, (program / "Setting.ini").string());
            if (box.settingFile)
                folder.write(std::to_string(run) + "/Setting.ini", box.settingFile);
            StartupProgramFolder() = program.string();
            // A server that is certainly not there: a closed port on the loopback address.
            const std::string dbConnect = (program / "Data/DBConnect.ini").string();
            WriteIniValue(
                "DB", "ConnectionString",
                "Driver={PostgreSQL UNICODE};Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=p;",
                dbConnect);
            WriteIniValue("DB", "Host", "127.0.0.1", dbConnect);
            WriteIniValue("DB", "Port", "1", dbConnect);

            int boxesShown = 0;
            QTimer poll; // the real box: the request arrives once it stands on screen
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (shown && shown->isVisible() && shown->property("signalled").isNull()) {
                    shown->setProperty("signalled", true);
                    ++boxesShown;
                    ::raise(SIGTERM);
                }
            });
            poll.start(10);
            if (realBox) {
                SetMessageBoxHandler({});
            } else {
                SetMessageBoxHandler([&](const QString&) {
                    ++boxesShown;
                    const QPointer<QWidget> startup =
                        Forms::collection().find(QStringLiteral("FormScreenSizeSelection"));
                    QEventLoop loop;
                    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
                    QTimer freed;
                    QObject::connect(&freed, &QTimer::timeout, [&] {
                        if (!startup)
                            loop.quit();
                    });
                    freed.start(10);
                    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
                    loop.exec();
                });
            }
            FormScreenSizeSelection* form = Forms::Load<FormScreenSizeSelection>();
            if (box.connectionTest) {
                ASSERT_NE(form, nullptr);
                form->RunConnectionTest();
            }
            EXPECT_EQ(boxesShown, 1);
            EXPECT_TRUE(PumpUntil([] { return Forms::collection().count() == 0; }));
            EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormUnloaded);
            EXPECT_EQ(Forms::IfLoaded<FormCommunication>(), nullptr);
            FormState() = {};
            SetProgramExitStatus(0);
        }
    }
}

struct StoredPortsCase {
    const char* name;
    std::map<std::string, std::string> com; // keys of section COM
    QStringList listed;                     // what the hidden list holds
};

void PrintTo(const StoredPortsCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredPortsOnSetupPage : public StartupFormTest,
                               public ::testing::WithParamInterface<StoredPortsCase> {};

// The setup page keeps the remembered ports as stored, in a list nobody sees; a list the
// settings cannot describe leaves it empty and the page still comes up.
TEST_P(StoredPortsOnSetupPage, HiddenListHoldsTheRememberedPortsAsStored) {
    Configure({{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}});
    for (const auto& [key, value] : GetParam().com)
        WriteIniValue("COM", key, value, folder.file("Setting.ini"));
    auto& form = Forms::Default<FormScreenSizeSelection>();
    EXPECT_EQ(form.decision().route, StartupRoute::SetupPage);
    ASSERT_NE(form.Combo1, nullptr);
    EXPECT_TRUE(form.Combo1->isHidden());
    QStringList listed;
    for (int i = 0; i < form.Combo1->count(); ++i)
        listed << form.Combo1->itemText(i);
    EXPECT_EQ(listed, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StoredPortsOnSetupPage,
    ::testing::Values(
        StoredPortsCase{"None", {{"LastPort", "0"}}, {}},
        StoredPortsCase{"TwoAsStored",
                        {{"LastPort", "2"}, {"Option1", "3"}, {"Option2", "COM9"}},
                        {"3", "COM9"}},
        StoredPortsCase{"MissingEntryReadsZero", {{"LastPort", "2"}, {"Option1", "4"}}, {"4", "0"}},
        StoredPortsCase{"CountNotANumber", {{"LastPort", "two"}, {"Option1", "4"}}, {}}),
    [](const ::testing::TestParamInfo<StoredPortsCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace lokmar
