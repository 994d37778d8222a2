#include "web/mirror/HandleSync.h"

#include "db/HandleText.h"
#include "link/fieldengine/SyncTimer.h"

namespace lokmar {

HandleSync::HandleSync(LinkWords& words, const AppSettings& settings, HandleMirrorStore& store,
                       SyncErrorLog log)
    : HandleSync(words, settings, WriteAtOnce(store), std::move(log)) {}

HandleSync::HandleSync(LinkWords& words, const AppSettings& settings, MirrorWriteRunner runner,
                       SyncErrorLog log)
    : words_(words), settings_(settings), runner_(std::move(runner)), log_(std::move(log)) {}

void HandleSync::Timer1_Timer() {
    if (settings_.optLiteModeNoDB == 1) {
        SyncTimerTickWithoutDatabase(words_);
        return;
    }
    // Each step starts only when the one before has ended, so the writes keep their order.
    if (!writing_ && words_.link.UpdateHandleConnectedFlag == kStateFullReadDone) {
        storeFullRead();
    }
    if (!writing_ && words_.jobs.Proc_setHandleFlag == WebJobState::ReadBack) {
        storeSetHandleReadBack();
    }
    if (!writing_ && mirrorBehind_ && words_.link.UpdateHandleConnectedFlag == kStateIdle &&
        !words_.handle.HandleField[0].empty()) {
        storeFullRead();
    }
}

void HandleSync::storeFullRead() {
    // A connected row that could not be written puts the state back, so a later tick writes
    // everything again; the links follow the row.
    const std::int16_t before = startRowWrite();
    const bool links = autoCreateCardHolders();
    MirrorWrites writes{settings_.MaxCardAddress, false, links, links, true};
    runner_(
        writes, words_.handle, [] {},
        [this, before](MirrorWriteOutcome outcome) {
            logFailures(outcome);
            if (outcome.rowStored) {
                mirrorBehind_ = false;
            }
            endRowWrite(before, outcome.rowStored);
        });
}

// The store runs for the job whose read-back it takes, and its outcome moves only that job: a
// job answered fail meanwhile (a new port scan) may have been followed by another that reached
// its own read-back; that one keeps its state and its read-back is stored at the next tick.
void HandleSync::storeSetHandleReadBack() {
    const SetHandleJobIdentity job = words_.jobs.setHandleJob();
    MoveSetHandleJob(words_.jobs, job, WebJobEvent::StoreStarted);
    const std::int16_t before = startRowWrite();
    MirrorWrites writes{settings_.MaxCardAddress, true, true, autoCreateCardHolders(), false};
    runner_(
        writes, words_.handle,
        [this, job] { MoveSetHandleJob(words_.jobs, job, WebJobEvent::HandleRowStarted); },
        [this, before, job](MirrorWriteOutcome outcome) {
            logFailures(outcome);
            endRowWrite(before, outcome.rowStored);
            if (!MoveSetHandleJob(words_.jobs, job, WebJobEvent::Stored)) {
                return;
            }
            const bool failed = !outcome.failures.empty();
            setHandleResult_ = {job, failed,
                                failed ? outcome.failures.front().tag + ": " +
                                             outcome.failures.front().message
                                       : std::string()};
        });
}

std::string HandleSync::setHandleStoreFailure(const SetHandleJobIdentity& job) const {
    return setHandleResult_.job == job ? setHandleResult_.failure : std::string();
}

std::int16_t HandleSync::startRowWrite() {
    writing_ = true;
    logNulBytes(words_.handle);
    std::int16_t& state = words_.link.UpdateHandleConnectedFlag;
    const std::int16_t before = state;
    state = kStateWritingRow;
    return before;
}

void HandleSync::endRowWrite(std::int16_t before, bool stored) {
    writing_ = false;
    std::int16_t& state = words_.link.UpdateHandleConnectedFlag;
    // A write that ran while the link moved on (the handle lost meanwhile) leaves the link's
    // state alone. A failed write must not park the handle in "row being written" for good:
    // the state it came from asks again (a finished read is written on a later tick).
    if (state == kStateWritingRow) {
        state = stored ? std::int16_t(kStateIdle) : before;
    }
}

void HandleSync::logFailures(const MirrorWriteOutcome& outcome) {
    for (const MirrorWriteFailure& failure : outcome.failures) {
        if (!failure.repeat) {
            log_(failure.tag, failure.message);
        }
    }
}

void HandleSync::logNulBytes(const HandleBuffer& image) {
    for (std::size_t field = 0; field < image.HandleField.size(); ++field) {
        if (HoldsNulByte(image.HandleField[field])) {
            log_("UpdateHandleConnectedDB", "Field " + std::to_string(field) +
                                                " of the handle holds a NUL byte; it is stored "
                                                "without it");
        }
    }
    for (std::size_t slot = 0; slot < image.CardSlot.size(); ++slot) {
        if (HoldsNulByte(image.CardSlot[slot])) {
            log_("UpdateHandleConnectedDB", "Card slot " + std::to_string(slot) +
                                                " of the handle holds a NUL byte; it is stored "
                                                "without it");
        }
    }
}

} // namespace lokmar
