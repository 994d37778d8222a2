#include "link/fieldengine/SyncTimer.h"

namespace lokmar {

void SyncTimerTickWithoutDatabase(LinkWords& words) {
    if (words.link.UpdateHandleConnectedFlag == kStateFullReadDone) {
        words.link.UpdateHandleConnectedFlag = kStateIdle;
    }
    if (words.jobs.Proc_setHandleFlag == 3) {
        words.link.UpdateHandleConnectedFlag = kStateIdle;
        words.jobs.Proc_setHandleFlag = 6;
    }
}

} // namespace lokmar
