/*
 * Settles the shared link words on a timer tick by moving two state flags on.
 */
#include "link/fieldengine/SyncTimer.h"

namespace lokmar {

void SyncTimerTickWithoutDatabase(LinkWords& words) {
    if (words.link.UpdateHandleConnectedFlag == kStateFullReadDone) {
        words.link.UpdateHandleConnectedFlag = kStateIdle;
    }
    // This resets the connected flag whatever it held, before the job moves on.
    if (words.jobs.Proc_setHandleFlag == WebJobState::ReadBack) {
        words.link.UpdateHandleConnectedFlag = kStateIdle;
        MoveWebJob(words.jobs.Proc_setHandleFlag, WebJobEvent::Stored);
    }
}

} // namespace lokmar
