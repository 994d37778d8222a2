#include "app/forms/HandleMirror.h"

#include "app/forms/FormCommunication.h"
#include "app/forms/FormDBControl.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "ui/forms/Forms.h"
#include "web/HandleDiscovery.h"
#include "web/HandleSync.h"
#include "web/PgHandleMirrorStore.h"

#include <QListWidget>

namespace lokmar {

namespace {

HandleMirrorStore& programStore() {
    static PgHandleMirrorStore store = PgHandleMirrorStore::ForProgram();
    return store;
}

} // namespace

bool RunHandleDiscoveryTick(bool closing) {
    FormCommunication* mainWindow = Forms::IfLoaded<FormCommunication>();
    if (!mainWindow) {
        return !closing;
    }
    const bool manager = appSettings().optLiteModeNoDB != 1;
    HandleDiscovery discovery(
        shellState().words, appSettings(), appMessages(),
        HandleDiscoveryParts{*mainWindow, Forms::Default<FormDBControl>(), mainWindow->List2(),
                             manager ? &programStore() : nullptr,
                             [](const std::string& tag, const std::string& message) {
                                 TrapError("FormCheckHandle", tag, message);
                             }});
    return discovery.Timer1_Timer(closing);
}

HandleSync& handleSync() {
    static HandleSync sync(shellState().words, appSettings(), programStore(),
                           [](const std::string& tag, const std::string& message) {
                               TrapError("FormDBControl", tag, message);
                           });
    return sync;
}

void InstallHandleMirror(FormCommunication& mainWindow) {
    BufferViewWiring& wiring = bufferViewWiring();
    wiring.words = &shellState().words;
    wiring.queue = &mainWindow.List2();
    QListWidget* traffic = mainWindow.List1;
    wiring.trafficLines = [traffic] {
        std::vector<std::string> lines;
        for (int i = 0; i < traffic->count(); ++i) {
            lines.push_back(traffic->item(i)->text().toStdString());
        }
        return lines;
    };
    wiring.managerSyncTick = [] { handleSync().Timer1_Timer(); };
}

} // namespace lokmar
