#pragma once

#include "link/engine/HandleBuffer.h"
#include "web/mirror/HandleMirrorStore.h"

#include <functional>
#include <string>
#include <vector>

namespace lokmar {

// The writers one synchronisation step runs, in this order: the connected handle's row
// (always), the handle's tbhandle row, the card links, the placeholder card holders.
struct MirrorWrites {
    int maxCardAddress = 0;
    bool handleRow = false;
    bool cardLinks = false;
    bool cardHolders = false;
    // A plain poll: the links and card holders follow only a stored connected row.
    bool onlyAfterRow = false;
};

// A trapped failure of one writer: its tag ("UpdateHandleDBError") and the description with the
// statement; unreachable when the database did not answer, repeat when that only repeats an
// outage already reported.
struct MirrorWriteFailure {
    std::string tag;
    std::string message;
    bool unreachable = false;
    bool repeat = false;
};

struct MirrorWriteOutcome {
    bool rowStored = false;
    std::vector<MirrorWriteFailure> failures;
};

// Runs the writes on store against the image, each trapping its own failure;
// handleRowStarting is called as the handle's tbhandle row begins.
MirrorWriteOutcome RunMirrorWrites(HandleMirrorStore& store, const MirrorWrites& writes,
                                   const HandleBuffer& image,
                                   const std::function<void()>& handleRowStarting);

// Runs a step's writes against a copy of the image and hands the outcome to done on the
// caller's thread: at once (on the caller's store), or later (on a database thread).
// handleRowStarting is likewise called on the caller's thread.
using MirrorWriteRunner = std::function<void(const MirrorWrites& writes, const HandleBuffer& image,
                                             std::function<void()> handleRowStarting,
                                             std::function<void(MirrorWriteOutcome)> done)>;

// The runner that writes at once on store.
MirrorWriteRunner WriteAtOnce(HandleMirrorStore& store);

} // namespace lokmar
