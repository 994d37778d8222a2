/*
 * Joins the web bridge and the reply parser to the program's database, settings and main window. A
 * discovery tick builds a fresh HandleDiscovery and keeps what must last between ticks in a static
 * memory, while the synchronisation is one object kept for the run. The reply parser's writes go
 * to the database layer, and one that leaves the gate in outage marks that synchronisation as
 * behind. Discovery and synchronisation share one database store, built on first use.
 */
#include "app/forms/HandleMirror.h"

#include "app/forms/FormCommunication.h"
#include "app/forms/FormDBControl.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "db/CardDataList.h"
#include "db/ConnectedHandleWriters.h"
#include "db/DbGate.h"
#include "link/engine/ConnectedHandleStore.h"
#include "ui/forms/Forms.h"
#include "web/HandleDiscovery.h"
#include "web/HandleSync.h"
#include "web/PgHandleMirrorStore.h"

namespace lokmar {

namespace {

// The reply parser's single-value writes of the manager identity, on the database layer. A
// write that met a database outage leaves the mirror behind; the synchronisation catches up.
class ProgramConnectedHandleStore final : public ConnectedHandleStore {
public:
    // Keeps a reference, not a copy: the handle buffer must outlive the store, and the card lists
    // use the CardSlot it holds at the time of the call.
    explicit ProgramConnectedHandleStore(const HandleBuffer& handle) : handle_(handle) {}

    void UpdateHandleConnectedFieldOne(const std::string& fieldName, const std::string& value,
                                       const std::string& handleId) override {
        // The lokmar:: qualifier is needed: the bare name would find this method and call it again
        // without end.
        lokmar::UpdateHandleConnectedFieldOne(fieldName, value, handleId);
        noteOutage();
    }
    void UpdateHandleField(const std::string& fieldName, const std::string& value,
                           const std::string& handleId) override {
        lokmar::UpdateHandleField(fieldName, value, handleId);
        noteOutage();
    }
    void UpdateLinkCardToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                   const std::string& handleId) override {
        lokmar::UpdateLinkCardToHandleOne(cardAddress, cardId, handleId);
        noteOutage();
    }
    void UpdateLinkMasterToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                     const std::string& handleId) override {
        lokmar::UpdateLinkMasterToHandleOne(cardAddress, cardId, handleId);
        noteOutage();
    }
    std::string GenCardDataList(const std::string& handleId) override {
        return lokmar::GenCardDataList(handleId, handle_.CardSlot);
    }
    std::string GenMasterCardDataList(const std::string& handleId) override {
        return lokmar::GenMasterCardDataList(handleId, handle_.CardSlot);
    }
    void UpdateCardDataToHandleConnectedOne(const std::string& handleId,
                                            const std::string& list) override {
        lokmar::UpdateCardDataToHandleConnectedOne(handleId, list);
        noteOutage();
    }
    void UpdateMasterCardDataToHandleConnectedOne(const std::string& handleId,
                                                  const std::string& list) override {
        lokmar::UpdateMasterCardDataToHandleConnectedOne(handleId, list);
        noteOutage();
    }

private:
    static void noteOutage() {
        // Asks the gate's state after the write, not the write's own result, so an outage that
        // began with an earlier statement marks the mirror too.
        if (ProgramDbGate().backoff().inOutage()) {
            handleSync().MarkMirrorBehind();
        }
    }

    const HandleBuffer& handle_;
};

HandleMirrorStore& programStore() {
    static PgHandleMirrorStore store = PgHandleMirrorStore::ForProgram();
    return store;
}

} // namespace

ConnectedHandleStore* connectedHandleStore() {
    // Tested on each call; null tells the caller that this mode has no database to write to.
    if (appSettings().optLiteModeNoDB == 1) {
        return nullptr;
    }
    static ProgramConnectedHandleStore store(shellState().words.handle);
    return &store;
}

bool RunHandleDiscoveryTick(bool closing) {
    FormCommunication* mainWindow = Forms::IfLoaded<FormCommunication>();
    if (!mainWindow) {
        // Without a main window there is nothing to poll: the timer keeps ticking until one is
        // loaded, unless the program is closing.
        return !closing;
    }
    // With optLiteModeNoDB at 1 the discovery gets a null store and programStore() is not called.
    const bool manager = appSettings().optLiteModeNoDB != 1;
    static DiscoveryMemory memory;
    HandleDiscovery discovery(
        shellState().words, appSettings(), appMessages(),
        HandleDiscoveryParts{*mainWindow, Forms::Default<FormDBControl>(), mainWindow->List2(),
                             manager ? &programStore() : nullptr,
                             [](const std::string& tag, const std::string& message) {
                                 TrapError("FormCheckHandle", tag, message);
                             },
                             &memory});
    return discovery.Timer1_Timer(closing);
}

HandleSync& handleSync() {
    static HandleSync sync(shellState().words, appSettings(), programStore(),
                           [](const std::string& tag, const std::string& message) {
                               TrapError("FormDBControl", tag, message);
                           });
    return sync;
}

void InstallHandleSync() {
    // The synchronisation is looked up inside the lambda, so installing the tick does not build
    // it.
    bufferViewWiring().managerSyncTick = [] { handleSync().Timer1_Timer(); };
}

} // namespace lokmar
