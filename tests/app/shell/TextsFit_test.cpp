// Every caption fits its control and every control lies inside its parent, on every form the
// program shows, in the fonts the program installs. Each row opens one view the way the program
// does; then every shown window is walked, whatever its kind, so a new form is covered by the
// row that opens it.
#include "ProgramFolderFixture.h"
#include "WidgetFit.h"
#include "app/manager/FormDBControl.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/portsearch/SerialConnectionControls.h"
#include "app/setup/FormDBInitialization.h"
#include "app/setup/FormScreenSizeSelection.h"
#include "app/shell/MessageBox.h"
#include "app/shell/ShellState.h"
#include "app/window/DebugFramePanel.h"
#include "app/window/FormCommunication.h"
#include "link/discovery/PortDiscoveryWindow.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/dialogs/FormConfirmCLOSE.h"
#include "ui/dialogs/FormConfirmYESNO.h"
#include "ui/forms/Form1.h"
#include "ui/systray/SysTrayBackend.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace lokmar {
namespace {

using Settings = std::map<std::string, std::string>;

struct View {
    const char* name;
    Settings application;
    Settings debug;
    // Opens the view once the settings are loaded; the main window is loaded first unless the
    // row starts the program itself.
    std::function<void(FormCommunication*)> open;
    bool loadMainWindow = true;
};

void ShowBufferView(FormCommunication* window) {
    window->show();
    window->frmDEBUG->cmdBufferView_Click();
}

void ShowServiceView(FormCommunication* window) {
    window->show();
    window->frmDEBUG->Command4_Click(1); // the debug view: window at full size, frame shown
    // As after a scan that found the handle: the link open, the button disabled.
    SerialConnectionControls& serial = *window->serialControls;
    serial.cmdConnectSck->setText(QStringLiteral("Disconnect"));
    serial.setConnectButtonBackColor(kConnectButtonLinkOpen);
    serial.cmdConnectSck->setEnabled(false);
}

// The database wizard showing one of its pages; page 3 with the longest list it can show, every
// line marked twice after a failed and a repeated Apply.
void ShowWizardPage(int page) {
    auto& wizard = Forms::Default<FormDBInitialization>();
    for (int i = 0; i < 4; ++i)
        wizard.Frame[i]->setVisible(i == page);
    wizard.labNewDB[3]->setText(QStringLiteral("The following steps will be processed."));
    wizard.labNewDB[3]->adjustSize();
    QString list = QString::fromStdString(DBInitializationWizard::StepList());
    list.replace(QStringLiteral("\r\n"), QStringLiteral("...Failed...Success\n"));
    wizard.labNewDB[4]->setText(list + QStringLiteral("...Success"));
    wizard.labNewDB[4]->adjustSize();
    wizard.show();
}

// A dialog loads its texts from DialogArgs, as the front-ends fill it before they show it.
template <class Dialog> void ShowDialog(const std::string& title, int message) {
    DialogArgs().DialogTitle = QString::fromStdString(title);
    DialogArgs().DialogMessage = QString::fromStdString(AppMsg(message));
    DialogArgs().DialogOption[2].clear();
    Forms::Default<Dialog>().show();
}

// Test names and failures show the row's name, not its bytes.
void PrintTo(const View& view, std::ostream* out) {
    *out << view.name;
}

const Settings kUtility{{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}};
const Settings kManager{{"optLiteModeNoDB", "0"}, {"optShowInSysTray", "1"}};
const Settings kEngineering{{"optEnableUtilityDEBUG", "1"}};

const View kViews[] = {
    {"utility main window, layout of models 9-11", kUtility, kEngineering,
     [](FormCommunication* w) { w->show(); }},
    {"utility main window, layout of the other models", kUtility, kEngineering,
     [](FormCommunication* w) {
         w->frmUtilityUI->ShowModelLayout(false);
         w->show();
     }},
    {"utility main window without door sensor",
     {{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}, {"optDoorSensor", "0"}},
     kEngineering,
     [](FormCommunication* w) { w->show(); }},
    {"utility main window in initialisation mode",
     {{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}, {"optIntializationMode", "1"}},
     {},
     [](FormCommunication* w) { w->show(); }},
    {"service view", kUtility, kEngineering, ShowServiceView},
    {"buffer view, utility identity", kUtility, kEngineering, ShowBufferView},
    {"manager main window", kManager, {}, [](FormCommunication* w) { w->DoTrayMenuAction(2); }},
    {"manager main window in its debug view",
     kManager,
     {{"optEnableDEBUG_view", "1"}},
     [](FormCommunication*) {}},
    {"buffer view, manager identity", kManager, {}, ShowBufferView},
    {"close confirmation",
     kUtility,
     {},
     [](FormCommunication*) { ShowDialog<FormConfirmYESNO>("Close", 34); }},
    {"one-button confirmation",
     kUtility,
     {},
     [](FormCommunication*) { ShowDialog<FormConfirmCLOSE>("Export", 34); }},
    {"test panel of the buffer view",
     kUtility,
     {},
     [](FormCommunication*) { Forms::Default<Form1>().show(); }},
    {"start-up form, utility splash",
     {{"optLiteModeNoDB", "1"}, {"optShowInSysTray", "0"}},
     {},
     [](FormCommunication*) {
         auto& startup = Forms::Default<FormScreenSizeSelection>();
         startup.Frame2->show(); // the splash, as during the launch's one-second wait
         startup.show();
     },
     false},
    {"database wizard, maintenance connection",
     {{"optLiteModeNoDB", "0"}},
     {},
     [](FormCommunication*) { ShowWizardPage(0); },
     false},
    {"database wizard, database and login role",
     {{"optLiteModeNoDB", "0"}},
     {},
     [](FormCommunication*) { ShowWizardPage(1); },
     false},
    {"database wizard, data source",
     {{"optLiteModeNoDB", "0"}},
     {},
     [](FormCommunication*) { ShowWizardPage(2); },
     false},
    {"database wizard, steps of Apply",
     {{"optLiteModeNoDB", "0"}},
     {},
     [](FormCommunication*) { ShowWizardPage(3); },
     false},
    {"start-up form, manager setup page",
     {{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "1"}},
     {},
     [](FormCommunication*) { Forms::Default<FormScreenSizeSelection>(); },
     false},
};

std::string RowName(const char* name) {
    std::string row;
    for (const char* c = name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            row += *c;
    return row;
}

class TextsFit : public test::ProgramFolderFixture, public ::testing::WithParamInterface<View> {
protected:
    MessageBoxHandler previous;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        StartupProgramFolder() = folder.path().string();
        previous = SetMessageBoxHandler([](const QString&) {});
        SysTrayBackendFactory() = [] { return std::make_unique<RecordingSysTrayBackend>(); };
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        ProgramFolderFixture::TearDown();
    }
};

TEST_P(TextsFit, EveryCaptionFitsAndEveryControlLiesInsideItsParent) {
    const View& view = GetParam();
    Configure(view.application, view.debug);
    FormCommunication* window = nullptr;
    if (view.loadMainWindow) {
        LoadSettings();
        shellState() = {};
        window = &Forms::Default<FormCommunication>();
    }
    view.open(window);
    Pump(50);

    int walked = 0;
    std::vector<std::string> faults;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (!shown->isVisible() || !test::IsControl(*shown))
            continue;
        ++walked;
        // LOKMAR_VIEW_PICTURES=<folder> keeps a picture of every walked window, for a look.
        if (const QString pictures = qEnvironmentVariable("LOKMAR_VIEW_PICTURES");
            !pictures.isEmpty())
            shown->grab().save(QStringLiteral("%1/%2-%3.png")
                                   .arg(pictures, QString::fromStdString(RowName(view.name)),
                                        shown->objectName()));
        const std::vector<std::string> found = test::LayoutFaults(*shown);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    EXPECT_GT(walked, 0) << "the view shows no window";
    std::string report;
    for (const std::string& fault : faults)
        report += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << view.name << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, TextsFit, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) {
                             return RowName(info.param.name);
                         });

TEST(ProgramFonts, FormsNamesMapToTheInstalledMetricCompatibleFaces) {
    test::QtApp();
    const std::pair<const char*, const char*> faces[] = {
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
    };
    for (const auto& [named, installed] : faces)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(named), 8)).family(),
                  QString::fromLatin1(installed))
            << named;
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Liberation Sans"));
}

// The walk itself must see a cut caption, a control past its parent's border and a faint
// disabled caption; otherwise every row above would pass for nothing.
TEST(LayoutWalk, FindsACutCaptionAControlOutsideItsParentAndAFaintDisabledCaption) {
    test::QtApp();
    QWidget window;
    window.setObjectName(QStringLiteral("Window"));
    window.resize(200, 100);
    auto* frame = new QWidget(&window);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setGeometry(0, 0, 100, 50);
    auto* label = new QLabel(QStringLiteral("a caption far too long for it"), frame);
    label->setObjectName(QStringLiteral("Label"));
    label->setGeometry(0, 0, 40, 20);
    auto* button = new QPushButton(QStringLiteral("Disconnect"), frame);
    button->setObjectName(QStringLiteral("Button"));
    button->setGeometry(60, 20, 120, 25);
    button->setStyleSheet(QStringLiteral("background-color: #00FF00"));
    button->setEnabled(false);
    const std::vector<std::string> faults = test::LayoutFaults(window);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].rfind("Window/Frame/Label: \"a caption", 0), 0u) << faults[0];
    EXPECT_EQ(faults[1].rfind("Window/Frame/Button: lies at 60,20", 0), 0u) << faults[1];
    EXPECT_EQ(faults[2].rfind("Window/Frame/Button: disabled caption", 0), 0u) << faults[2];
}

} // namespace
} // namespace lokmar
