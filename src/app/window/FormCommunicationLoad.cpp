#include "app/window/FormCommunication.h"

#include "app/manager/FormCheckHandle.h"
#include "app/manager/FormDBControl.h"
#include "app/manager/HandleMirror.h"
#include "app/manager/WebBridge.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/PanelRules.h"
#include "app/portsearch/PortScan.h"
#include "app/shell/BrowserOpen.h"
#include "app/shell/ProcessLaunch.h"
#include "app/shell/ShellState.h"
#include "app/startup/StartFlags.h"
#include "app/window/DebugFramePanel.h"
#include "app/window/WindowText.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/SystemServices.h"
#include "db/TableCleanUp.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/UCTitleBar.h"
#include "web/server/LocalWebServer.h"
#include "web/server/ServiceLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace lokmar {

void FormCommunication::Form_Load() {
    // A main window closed once in this run never comes back.
    if (FormState()(FormStateIndex::FormCommunication) != FormLoaded) {
        QTimer::singleShot(0, this, [this] { Forms::collection().unload(this); });
        return;
    }
    const AppIdentity& identity = appIdentity();
    labVersion->setText(tr("Version: ") + Text(identity.AppBuildTag));
    labAppVersion->setText(labVersion->text());
    Label5->setText(Text(identity.AppDisplayName) + QString(10, QLatin1Char(' ')) +
                    Text(identity.AppModelCode));
    // The window draws its own title bar; its caption is the title label's.
    setWindowTitle(Label5->text());
    FormTopBar->SetCaption(Label5->text());
    EnableUIInputs(false);
    // Before the layout: the initialisation mode's model list loads the buffer view, which
    // binds its field engine to the program's words and this window's queue for good.
    WireBufferView();
    if (settings_.optLiteModeNoDB == 1)
        LayoutUtility();
    else
        LayoutManager();
    PlaceTitleBarButtons();
    if (settings_.optShowInSysTray == 1)
        CreateSysTray();
    ShowManagerWithoutTray();
    BuildLink();
    Timer2->start(); // the link timer runs from the load on; it sends only on an open port
    SetInitialValues();
    // By name: the start-up form is still inside its own creation while it loads this window.
    if (auto* startup = Forms::collection().find(QStringLiteral("FormScreenSizeSelection"));
        startup && startup->isVisible())
        Forms::collection().unload(startup);
    StartLocalServices();
    shell_.words.panel.ModelIndex = 9;
    ShowPanelFramesOfModels9to11();
    MarkStartOK(appPaths().RestartIniPath);
    frmUtilityUI->labUtility[18]->setText(Text(AppMsg(46)).replace(QLatin1String("\r\n"), "\n"));
    const std::string& heading = AppMsg(52);
    frmUtilityUI->Label3->setText(heading.size() < 2 ? tr("Card Assignment  ( Max. 50 )")
                                                     : Text(heading));
    LoadHiddenForms();
    // Link rows left behind by removed card holders or handles; a failure (no database in the
    // utility identity) changes nothing here.
    DoCleanUpMasterLinkToHandle();
    DoCleanUpUserLinkToHandle();
    if (settings_.optEnableUtilityDEBUG == 1) {
        cmdServiceView->show();
        cmdBufferView->show();
    }
    Timer1->setInterval(settings_.optScanCOMInterval);
    Timer1->start();
    if (settings_.optEnableDEBUG_view == 1) {
        DoTrayMenuAction(2);
        frmDEBUG->Command4_Click(1); // "Debug view": the window at its full size, frame shown
    }
    LayoutCardSlots();
}

void FormCommunication::SetInitialValues() {
    fieldStates = {};
    shell_.words.panel.verifyResult = 1; // the clock counts as confirmed until Apply sets it
    ResetLinkAndRequestWords(shell_.words);
    ScanAllCOMPorts = 1;
    ServicePaused = false;
    shell_.words.panel.ModelIndex = 9;
}

void FormCommunication::ShowPanelFramesOfModels9to11() {
    frmUtilityUI->ShowModelLayout(true);
    frmUtilityUI->frmUtilityMotorMode->setTitle(QStringLiteral("Control Panel Information"));
    frmUtilityUI->labUtility[0]->setText(QStringLiteral("ID"));
}

void FormCommunication::WireBufferView() {
    BufferViewWiring& wiring = bufferViewWiring();
    wiring.words = &shell_.words;
    wiring.queue = &queue_;
    wiring.trafficLines = [this] {
        std::vector<std::string> lines;
        for (int i = 0; i < List1->count(); ++i)
            lines.push_back(List1->item(i)->text().toStdString());
        return lines;
    };
}

void FormCommunication::LoadHiddenForms() {
    InstallHandleSync();
    InstallWebBridge(queue_);
    bufferViewWiring().brokerTick = RunRequestBrokerTick;
    Forms::Default<FormCheckHandle>();
    Forms::Default<FormDBControl>().hide();
}

void FormCommunication::StartLocalServices() {
    RunTrapped("FormCommunication", "StartLocalServices",
               [this] { portScan_->discovery().LoadComPortList(); });
    queue_.emulationRing().Start();
    if (settings_.optLiteModeNoDB == 1) {
        frmUtilityUI->labUtility[10]->hide();
        const bool doorSensor = settings_.optDoorSensor == 1;
        frmUtilityUI->chkDS[0]->setVisible(doorSensor);
        frmUtilityUI->chkDS[1]->setVisible(doorSensor);
        frmUtilityUI->labUtility[18]->setVisible(doorSensor);
        return;
    }
    ServiceLookup& lookup = serviceLookup();
    if (settings_.optEnableDEBUG_view == 1)
        lookup.setDebugFolder(appPaths().AppPath + "/debug");
    const auto runAfter = [this](int ms, std::function<void()> then) {
        QTimer::singleShot(ms, this, std::move(then));
    };
    const std::string folder = appPaths().AppPath;
    StartLocalWebServer(lookup, {StartDetached, runAfter, OpenBrowserOrTell, TellWebServerProblem,
                                 [folder](int port) { return WhoListensOn(port, folder); }});
}

void FormCommunication::LoadModelList() {
    const auto& names = modelTable().ModelName;
    frmUtilityUI->LoadModelList(ModelListEntries({names.begin(), names.end()}));
}

void FormCommunication::cmdInitialization_Action() {
    // Straight to the initialisation: no question, no busy check, the result is not used.
    Forms::Default<FormDBControl>().DoResetManufactoryDefault();
}

void FormCommunication::cmbModelList_Click(int position) {
    FormDBControl& bufferView = Forms::Default<FormDBControl>();
    if (auto* models = bufferView.findChild<QComboBox*>(QStringLiteral("cmbModelList"))) {
        const QSignalBlocker quiet(models);
        models->setCurrentIndex(position);
    }
    bufferView.LoadInitialPar();
}

} // namespace lokmar
