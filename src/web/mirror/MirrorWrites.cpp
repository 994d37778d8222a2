/*
 * Runs one step's writers in a fixed order and turns each exception into an entry of the outcome,
 * so one writer's failure does not by itself stop the next. WriteAtOnce wraps this as a runner
 * whose done callback has already run when the runner returns.
 */
#include "web/mirror/MirrorWrites.h"

#include "db/PgConnection.h"

namespace lokmar {

namespace {

// The result tells only whether write finished; the reason goes into outcome.failures. Anything
// not derived from std::exception passes through.
bool trapped(MirrorWriteOutcome& outcome, const char* tag, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        outcome.failures.push_back({tag, error.what(),
                                    dynamic_cast<const DbUnreachable*>(&error) != nullptr,
                                    IsRepeatedDbOutage(error)});
        return false;
    }
}

} // namespace

MirrorWriteOutcome RunMirrorWrites(HandleMirrorStore& store, const MirrorWrites& writes,
                                   const HandleBuffer& image,
                                   const std::function<void()>& handleRowStarting) {
    MirrorWriteOutcome outcome;
    outcome.rowStored = trapped(outcome, "UpdateHandleConnectedDBError", [&] {
        store.RewriteConnectedHandle(image, writes.maxCardAddress);
    });
    // With onlyAfterRow unset, the later writers run even though the row failed.
    if (writes.onlyAfterRow && !outcome.rowStored) {
        return outcome;
    }
    if (writes.handleRow) {
        // Called before the write, so it happens even when UpsertHandle then fails.
        handleRowStarting();
        trapped(outcome, "UpdateHandleDBError", [&] { store.UpsertHandle(image); });
    }
    if (writes.cardLinks) {
        trapped(outcome, "UpdateLinkCardToHandleDBError",
                [&] { store.RebuildCardLinks(image, writes.maxCardAddress); });
    }
    if (writes.cardHolders) {
        trapped(outcome, "CheckAndCreateCardHolderRecordError",
                [&] { store.CreateMissingCardHolders(image, writes.maxCardAddress); });
    }
    return outcome;
}

MirrorWriteRunner WriteAtOnce(HandleMirrorStore& store) {
    // The runner keeps a reference, so store must outlive it.
    return [&store](const MirrorWrites& writes, const HandleBuffer& image,
                    std::function<void()> handleRowStarting,
                    std::function<void(MirrorWriteOutcome)> done) {
        done(RunMirrorWrites(store, writes, image, handleRowStarting));
    };
}

} // namespace lokmar
