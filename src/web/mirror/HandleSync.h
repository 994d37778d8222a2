#pragma once

#include "core/AppSettings.h"
#include "link/engine/ProgramWords.h"
#include "web/mirror/HandleMirrorStore.h"
#include "web/mirror/MirrorWrites.h"

#include <functional>
#include <string>

namespace lokmar {

// A trapped error of one of the synchronisation's writers: the tag ("UpdateHandleDBError") and
// the description with the statement.
using SyncErrorLog = std::function<void(const std::string& tag, const std::string& message)>;

// The outcome of the database writes that finished the last setHandle job, kept until the
// next one so that its answer to the web application can tell a stored change from a lost one.
struct SetHandleStoreResult {
    SetHandleJobIdentity job; // whose read-back was stored
    bool failed = false;
    std::string failure; // the first writer's error, "UpdateHandleDBError: ..."
};

// The handle-to-database synchronisation of the manager identity (Timer1 of the buffer view):
// after a full read, the connected handle's row, and with the option on, the card links and
// placeholder card holders; after a setHandle job's read-back, also the handle's tbhandle row.
//
// The writes run through a MirrorWriteRunner: at once, or on the database's own thread. While
// they run the words hold the writing states (connected row 3, setHandle 4 and 5) and the
// ticks start nothing new; the outcome moves the words on as the writers' ends do.
class HandleSync {
public:
    // Writes at once on store.
    HandleSync(LinkWords& words, const AppSettings& settings, HandleMirrorStore& store,
               SyncErrorLog log);
    HandleSync(LinkWords& words, const AppSettings& settings, MirrorWriteRunner runner,
               SyncErrorLog log);

    // One tick. The utility identity keeps no database and only moves the words on.
    void Timer1_Timer();

    // Whether writes are under way.
    bool writing() const { return writing_; }

    const SetHandleStoreResult& setHandleStoreResult() const { return setHandleResult_; }
    // The error of the writes that stored job's read-back; empty when they succeeded or when
    // they were not job's.
    std::string setHandleStoreFailure(const SetHandleJobIdentity& job) const;

    // A single-value write of the reply parser could not reach the database: while the link is
    // idle with a handle, the ticks write the whole mirror again from the image until it is
    // stored, so nothing the database missed stays missing.
    void MarkMirrorBehind() { mirrorBehind_ = true; }
    bool mirrorBehind() const { return mirrorBehind_; }

private:
    void storeFullRead();
    void storeSetHandleReadBack();
    // The connected row is being written (state 3); the outcome puts the state back.
    std::int16_t startRowWrite();
    void endRowWrite(std::int16_t before, bool stored);
    void logFailures(const MirrorWriteOutcome& outcome);
    void logNulBytes(const HandleBuffer& image);
    bool autoCreateCardHolders() const {
        return settings_.optAutoCreateRecordForUnregisteredCard == 1;
    }

    LinkWords& words_;
    const AppSettings& settings_;
    MirrorWriteRunner runner_;
    SyncErrorLog log_;
    SetHandleStoreResult setHandleResult_;
    bool mirrorBehind_ = false;
    bool writing_ = false;
};

} // namespace lokmar
