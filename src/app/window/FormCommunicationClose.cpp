#include "app/window/FormCommunication.h"

#include "app/manager/FormDBControl.h"
#include "app/manager/WebBridge.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/portsearch/PortScan.h"
#include "app/shell/ShellState.h"
#include "app/shell/ShutdownLaunches.h"
#include "app/startup/StartFlags.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/WindowText.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "ui/dialogs/ConfirmFrontEnds.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/systray/frmSysTray.h"

#include <QPointer>
#include <QTimer>

namespace lokmar {

void FormCommunication::ShowYesNo(const QString& title, const QString& message) {
    lokmar::ShowYesNo(title, message, this);
}

void FormCommunication::ShowConfirmOK(const QString& title, const QString& message,
                                      DialogSign sign) {
    lokmar::ShowConfirmOK(title, message, this, sign);
}

void FormCommunication::ConfirmCloseApplication() {
    const QPointer<FormCommunication> self(this);
    ShowYesNo(tr("Close"), Text(AppMsg(34)));
    // A confirmation nested inside this one (the tray's Exit while the close question is open)
    // may have shut the program down meanwhile: the guard in ShutDwonApplication keeps it once.
    if (self && DialogArgs().DialogAnswer == QLatin1String("YES"))
        ShutDwonApplication(true);
}

void FormCommunication::ShutDwonApplication(bool bShutdown) {
    if (!bShutdown || shell_.ShutdownStarted)
        return;
    shell_.ShutdownStarted = true;
    FormState()(FormStateIndex::FormCommunication) = FormClosing;
    // The same road as the Disconnect button: link timer off, port closed, controls reset.
    portDiscovery().ConnectSerial("", "", "Disconnect", "");
    const AppPaths& paths = appPaths();
    const bool manager = settings_.optLiteModeNoDB != 1;
    WriteShutdownFlags(paths, manager, shell_.RestartRequested);
    if (manager)
        StopLocalWebServer(paths.AppPath);
    // A starter that cannot start is logged; the program still ends.
    StartStarterProgram(paths.AppPath);
    UnloadOtherForms(QString());
}

void FormCommunication::DocmdUtilityFirmwareUpgrade() {
    if (CardInputError)
        return;
    const QPointer<FormCommunication> self(this);
    ShowYesNo(ButtonCaption(frmUtilityUI->cmdUtilityFirmwareUpgrade), Text(AppMsg(35)));
    if (!self || DialogArgs().DialogAnswer != QLatin1String("YES"))
        return;
    // The tool starts first: when it cannot, the program stays open (the failure is logged).
    if (!StartFirmwareUpgradeTool(appPaths().AppPath)) {
        TrapError("FormCommunication", "DocmdUtilityFirmwareUpgradeError",
                  "R5_FWUpgradeTools cannot be started");
        return;
    }
    ShutDwonApplication(true);
}

void FormCommunication::Form_QueryUnload(bool& cancel) {
    (void)cancel; // the main window never refuses to close
    auto& state = FormState()(FormStateIndex::FormCommunication);
    if (state != FormClosing) {
        state = FormClosing;
        UnloadOtherForms(QString());
    }
    Timer2->stop();
}

void FormCommunication::Form_Unload() {
    if (settings_.optShowInSysTray == 1 && m_frmSysTray)
        Forms::collection().unload(m_frmSysTray);
    // The queue and the traffic list go with this window.
    BufferViewWiring& wiring = bufferViewWiring();
    if (wiring.queue == &queue_) {
        wiring.queue = nullptr;
        wiring.trafficLines = nullptr;
        wiring.brokerTick = nullptr;
        RemoveWebBridge();
    }
    FormState()(FormStateIndex::FormCommunication) = FormUnloaded;
}

} // namespace lokmar
