/*
 * Connects what is read from the handle with its copy in the database. Single values go out as SQL
 * batches on the database thread, while the discovery and synchronisation ticks work from the
 * handle words held in the shell state. When a queued write fails, the mirror is marked as behind
 * and the synchronisation makes up for it. The store, the synchronisation and the discovery's
 * memory are function statics, so they are created on first use and keep their state between
 * calls.
 */
#include "app/manager/HandleMirror.h"

#include "app/manager/DatabaseThread.h"
#include "app/manager/FormDBControl.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "db/CardDataList.h"
#include "db/ConnectedHandleWriters.h"
#include "db/HandleText.h"
#include "link/engine/ConnectedHandleStore.h"
#include "link/queue/CommandQueue.h"
#include "ui/forms/Forms.h"
#include "web/mirror/HandleDiscovery.h"
#include "web/mirror/HandleSync.h"

namespace lokmar {

namespace {

// The database thread must exist before this is called, since its pointer is used unchecked.
QueuedHandleMirror& programMirror() {
    return programDatabaseThread()->mirror();
}

// The reply parser's single-value writes of the manager identity, queued on the database
// thread. A write that could not reach the database leaves the mirror behind; the
// synchronisation catches up from the image.
class ProgramConnectedHandleStore final : public ConnectedHandleStore {
public:
    // Only a reference is kept: the handle buffer must outlive the store, and the card lists are
    // made from its contents at the time of each call.
    explicit ProgramConnectedHandleStore(const HandleBuffer& handle) : handle_(handle) {}

    void UpdateHandleConnectedFieldOne(const std::string& fieldName, const std::string& value,
                                       const std::string& handleId) override {
        noteNulBytes("UpdateHandleConnectedFieldOne", {value, handleId});
        queue(HandleConnectedFieldBatch(fieldName, value, handleId));
    }
    void UpdateHandleField(const std::string& fieldName, const std::string& value,
                           const std::string& handleId) override {
        noteNulBytes("UpdateHandleField", {value, handleId});
        queue(HandleFieldBatch(fieldName, value, handleId));
    }
    void UpdateLinkCardToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                   const std::string& handleId) override {
        noteNulBytes("UpdateLinkCardToHandleOne", {cardId, handleId});
        queue(LinkCardToHandleBatch(cardAddress, cardId, handleId));
    }
    void UpdateLinkMasterToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                     const std::string& handleId) override {
        noteNulBytes("UpdateLinkMasterToHandleOne", {cardId, handleId});
        queue(LinkMasterToHandleBatch(cardAddress, cardId, handleId));
    }
    // Builds the text from the card slots in memory and queues nothing. The namespace is needed
    // because the method hides the free function it calls.
    std::string GenCardDataList(const std::string& handleId) override {
        return lokmar::GenCardDataList(handleId, handle_.CardSlot);
    }
    std::string GenMasterCardDataList(const std::string& handleId) override {
        return lokmar::GenMasterCardDataList(handleId, handle_.CardSlot);
    }
    void UpdateCardDataToHandleConnectedOne(const std::string& handleId,
                                            const std::string& list) override {
        noteNulBytes("UpdateCardDataToHandleConnectedOne", {list, handleId});
        queue(CardDataBatch(handleId, list));
    }
    void UpdateMasterCardDataToHandleConnectedOne(const std::string& handleId,
                                                  const std::string& list) override {
        noteNulBytes("UpdateMasterCardDataToHandleConnectedOne", {list, handleId});
        queue(MasterCardDataBatch(handleId, list));
    }

private:
    // A failure is not reported to the parser (nor logged: an outage is the window's gate's to
    // report, a refused statement is written again whole by the synchronisation).
    static void queue(std::optional<SqlBatch> batch) {
        // No batch means there is nothing to write, so the mirror is not marked as behind.
        if (!batch) {
            return;
        }
        // The batch is moved into the job because the job runs after this call has returned. The
        // second function receives the failure, or null when the write went through.
        programDatabaseThread()->worker().enqueue(
            [batch = std::move(*batch)](DbSession& session) {
                session.connection().execBatch(batch);
            },
            [](std::exception_ptr failure) {
                if (failure) {
                    handleSync().MarkMirrorBehind();
                }
            });
    }
    // The handle's text is outside input: a NUL byte is dropped on the way to the database.
    // Logged once for each such value, not at every reply that repeats it.
    void noteNulBytes(const char* procedure, std::initializer_list<std::string> values) {
        // At most one line is logged per call, as the loop ends at the first value it reports. The
        // value itself is not changed here.
        for (const std::string& value : values) {
            if (HoldsNulByte(value) && value != lastNulValue_) {
                lastNulValue_ = value;
                TrapError("mFunctions", std::string(procedure) + "Error",
                          "A value from the handle holds a NUL byte; it is stored without it");
                return;
            }
        }
    }

    const HandleBuffer& handle_;
    std::string lastNulValue_;
};

} // namespace

ConnectedHandleStore* connectedHandleStore() {
    // The mode is tested on each call, so callers must be ready for null even if they were given a
    // store earlier.
    if (appSettings().optLiteModeNoDB == 1) {
        return nullptr;
    }
    // Built once and bound to the shell state's handle, so the last reported NUL value is
    // remembered from one reply to the next.
    static ProgramConnectedHandleStore store(shellState().words.handle);
    return &store;
}

void EmptyConnectedTablesOnConnect() {
    programMirror().EmptyOnConnect();
}

bool RunHandleDiscoveryTick(bool closing) {
    MainWindow* mainWindow = LoadedMainWindow();
    if (!mainWindow) {
        // With no main window there is nothing to work on: the timer goes on while the program
        // runs (closing false gives true) and stops when it is closing (closing true gives false).
        return !closing;
    }
    // In lite mode, where the setting is 1, the discovery gets no mirror and programMirror is not
    // called at all.
    const bool manager = appSettings().optLiteModeNoDB != 1;
    // The discovery object is made anew on each tick, so what it must remember between ticks lives
    // in this static.
    static DiscoveryMemory memory;
    HandleDiscovery discovery(
        shellState().words, appSettings(), appMessages(),
        HandleDiscoveryParts{*mainWindow, Forms::Default<FormDBControl>(), mainWindow->List2(),
                             manager ? &programMirror() : nullptr,
                             [](const std::string& tag, const std::string& message) {
                                 TrapError("FormCheckHandle", tag, message);
                             },
                             &memory});
    return discovery.Timer1_Timer(closing);
}

HandleSync& handleSync() {
    // The arguments are evaluated on the first call only, so the database thread must be there by
    // then. It shares the mirror's runner.
    static HandleSync sync(shellState().words, appSettings(), programMirror().runner(),
                           [](const std::string& tag, const std::string& message) {
                               TrapError("FormDBControl", tag, message);
                           });
    return sync;
}

void InstallHandleSync() {
    // The tick looks up the synchronisation when it fires, so installing it does not yet create
    // the object or need the database thread.
    bufferViewWiring().managerSyncTick = [] { handleSync().Timer1_Timer(); };
}

} // namespace lokmar
