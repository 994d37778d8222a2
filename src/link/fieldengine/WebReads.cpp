/*
 * Turns web requests into queued handle reads or into a state change of the matching job flag. The
 * two reads share one helper, which gets the request's flag and run slot by reference. A setHandle
 * request queues nothing here: it is placed in the shared job record and the supplied callback is
 * called.
 */
#include "link/fieldengine/WebReads.h"

#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"

namespace lokmar {
WebReads::WebReads(WebRequestJobs& jobs, const AppSettings& settings, CommandQueue& queue,
                   std::function<void()> enableSetHandleJobTimer)
    : jobs_(jobs), settings_(settings), queue_(queue),
      enableSetHandleJobTimer_(std::move(enableSetHandleJobTimer)) {}

void WebReads::ReadOrAnswer(int mode, const std::string& body, const std::string& checkedHandleId,
                            WebJobState& flag, FrameRunPtr& run) {
    if (mode == 1) {
        // A read that no request's check named (the engineer's) is bound to no handle.
        run = checkedHandleId.empty() ? nullptr : MakeFrameRun(checkedHandleId);
        // The run slot is overwritten even with null, so no run of an earlier read stays in the
        // job record.
        queue_.SendHandleCommand(body, settings_.optCmdResponseTime2, run);
    } else {
        MoveWebJob(flag, WebJobEvent::FinishAtOnce);
    }
}

void WebReads::ReadPresentedCard(int mode, const std::string& checkedHandleId) {
    ReadOrAnswer(mode, CmdReadLastCard(), checkedHandleId, jobs_.Proc_getPresentedCardFlag,
                 jobs_.presentedCardRun);
}

void WebReads::ReadSensorMode(int mode, const std::string& checkedHandleId) {
    ReadOrAnswer(mode, CmdReadSensorMode(), checkedHandleId, jobs_.Proc_getSensorModeFlag,
                 jobs_.sensorModeRun);
}

bool WebReads::RequestSetHandle(int mode, const WebRequestInHand& request) {
    if (mode != 1) {
        MoveWebJob(jobs_.Proc_setHandleFlag, WebJobEvent::FinishAtOnce);
        return true;
    }
    // A request that is not accepted returns before the callback is reached.
    if (!AcceptSetHandleJob(jobs_, request)) {
        return false;
    }
    // Calling an empty std::function would throw.
    if (enableSetHandleJobTimer_) {
        enableSetHandleJobTimer_();
    }
    return true;
}

} // namespace lokmar
