#pragma once

#include "db/DbWorker.h"
#include "web/mirror/HandleMirrorStore.h"
#include "web/mirror/MirrorWrites.h"

#include <functional>
#include <set>
#include <string>

namespace lokmar {

// The handle mirror of the window's thread, with its database work on a DbWorker: the window
// never waits for the server, and the writes reach it in the order they were made.
//
// The discovery's question (does tbhandle_connected hold this handle?) is answered from what
// the program knows the table holds once its queued writes have run: only the program writes
// that table, and the check is queued as well, so the table ends as the answer says. Until the
// table is known (at start, or after a write it could not make) the question goes to the
// database and is answered on a later tick.
class QueuedHandleMirror final : public ConnectedHandleCheck {
public:
    // A failure to report: the form or module that owns the procedure, its tag, the message.
    using ErrorLog = std::function<void(const std::string& owner, const std::string& tag,
                                        const std::string& message)>;

    // log takes the failures to report, on the window's thread: statements the server refused.
    // A database that does not answer is reported once by the web bridge's database thread
    // (the request broker meets it within a second), not again here.
    QueuedHandleMirror(DbWorker& worker, ErrorLog log);

    // Answers at once, or throws a repeat DbUnreachable while the database has not answered yet.
    bool KeepConnectedHandle(const std::string& handleId) override;

    // The synchronisation's writes, queued; a write that meets an outage waits for the
    // database and keeps its place.
    MirrorWriteRunner runner();

    // The connect action empties tbhandle_connected and tbcomlog (queued).
    void EmptyOnConnect();

private:
    enum class Known { Nothing, Empty, Handle };
    void know(Known known, const std::string& handleId = {});
    void askDatabase(const std::string& handleId);
    void report(const char* owner, const char* tag, const std::exception_ptr& failure);
    void quietRepeatedRefusals(MirrorWriteOutcome& outcome);

    DbWorker& worker_;
    ErrorLog log_;
    Known known_ = Known::Nothing;
    std::string knownId_;
    unsigned generation_ = 0; // each change of what is known
    bool asking_ = false;
    // The writers the server refused at their last try: a refusal that repeats is not logged
    // again until the writer has got through.
    std::set<std::string> refused_;
};

} // namespace lokmar
