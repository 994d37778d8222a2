/*
 * Copies the handle data held in the shared link words into the mirror store, one timer tick at a
 * time. A finished full read or a set-handle read-back, each told by its own state word, starts
 * the writes, and a mirror left behind is caught up while the link is idle. Every store write goes
 * through trapped, which turns an exception into false and keeps the first failure text.
 */
#include "web/HandleSync.h"

#include "db/PgConnection.h"
#include "link/fieldengine/SyncTimer.h"

namespace lokmar {

namespace {

constexpr std::int16_t kSetHandleReadBackDone = 3;
constexpr std::int16_t kSetHandleStoring = 4;
constexpr std::int16_t kSetHandleWritingHandle = 5;
constexpr std::int16_t kSetHandleFinished = 6;

} // namespace

HandleSync::HandleSync(LinkWords& words, const AppSettings& settings, HandleMirrorStore& store,
                       SyncErrorLog log)
    : words_(words), settings_(settings), store_(store), log_(std::move(log)) {}

void HandleSync::Timer1_Timer() {
    if (settings_.optLiteModeNoDB == 1) {
        SyncTimerTickWithoutDatabase(words_);
        return;
    }
    if (words_.link.UpdateHandleConnectedFlag == kStateFullReadDone) {
        storeFullRead();
    }
    if (words_.jobs.Proc_setHandleFlag == kSetHandleReadBackDone) {
        storeSetHandleReadBack();
    }
    // Waits for the idle state so that a read still under way is not stored half done; without a
    // handle id there is nothing to store.
    if (mirrorBehind_ && words_.link.UpdateHandleConnectedFlag == kStateIdle &&
        !words_.handle.HandleField[0].empty()) {
        storeFullRead();
    }
}

void HandleSync::storeFullRead() {
    // A connected row that could not be written leaves the state where it was, so the next
    // tick writes everything again; the links follow the row.
    if (!UpdateHandleConnectedDB()) {
        return;
    }
    mirrorBehind_ = false;
    if (autoCreateCardHolders()) {
        UpdateLinkCardToHandleDB();
        CheckAndCreateCardHolderRecord("0");
    }
}

void HandleSync::storeSetHandleReadBack() {
    words_.jobs.Proc_setHandleFlag = kSetHandleStoring;
    // A full read that failed earlier, even in this same tick, leaves its text here and would make
    // this run count as failed.
    firstFailure_.clear();
    // The results are not checked: a failed write does not stop the ones after it, and
    // firstFailure_ decides the outcome.
    UpdateHandleConnectedDB();
    UpdateHandleDB();
    UpdateLinkCardToHandleDB();
    if (autoCreateCardHolders()) {
        CheckAndCreateCardHolderRecord("0");
    }
    // Set before the flag moves to 6, so the finished state is never seen with the result of an
    // earlier run.
    setHandleResult_ = {!firstFailure_.empty(), firstFailure_};
    words_.jobs.Proc_setHandleFlag = kSetHandleFinished;
}

bool HandleSync::UpdateHandleConnectedDB() {
    std::int16_t& state = words_.link.UpdateHandleConnectedFlag;
    const std::int16_t before = state;
    state = kStateWritingRow;
    const bool stored = trapped("UpdateHandleConnectedDBError", [this] {
        store_.RewriteConnectedHandle(words_.handle, settings_.MaxCardAddress);
    });
    // A failed write must not park the handle in "row being written" for good: the state it
    // came from asks again (a finished read is written on the next tick).
    state = stored ? std::int16_t(kStateIdle) : before;
    return stored;
}

bool HandleSync::UpdateHandleDB() {
    words_.jobs.Proc_setHandleFlag = kSetHandleWritingHandle;
    return trapped("UpdateHandleDBError", [this] { store_.UpsertHandle(words_.handle); });
}

bool HandleSync::UpdateLinkCardToHandleDB() {
    return trapped("UpdateLinkCardToHandleDBError",
                   [this] { store_.RebuildCardLinks(words_.handle, settings_.MaxCardAddress); });
}

bool HandleSync::CheckAndCreateCardHolderRecord(const std::string&) {
    return trapped("CheckAndCreateCardHolderRecordError", [this] {
        store_.CreateMissingCardHolders(words_.handle, settings_.MaxCardAddress);
    });
}

bool HandleSync::trapped(const char* tag, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        // If the connected row and then the links fail, the row's message is kept.
        if (firstFailure_.empty()) {
            firstFailure_ = std::string(tag) + ": " + error.what();
        }
        if (!IsRepeatedDbOutage(error)) {
            log_(tag, error.what());
        }
        return false;
    }
}

} // namespace lokmar
