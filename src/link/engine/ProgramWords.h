#pragma once

#include "link/engine/HandleBuffer.h"
#include "link/engine/LinkState.h"
#include "link/engine/WebJobState.h"
#include "link/queue/FrameRun.h"

#include <cstdint>
#include <string>

namespace lokmar {

// Progress words of a running write sequence (Apply, factory initialisation) and of a full poll.
struct LoadProgressWords {
    std::int16_t ApplyInProgress = 0;
    int ApplyCmdCount = 0;
    int ApplyReplyCount = 0;
    std::string ApplyProgressText;
    std::int16_t PollInProgress = 0;
    int PollCmdCount = 0;
    int PollReplyCount = 0;
    std::string PollProgressText;
};

// Words of the main window's configuration panel that the reply parser writes.
struct PanelWords {
    std::int16_t ModelIndex = 9;     // model the program treats as current, 0-11
    bool PresentedCardReady = false; // the handle reported "no card" while auto-assign waits
    // Last clock setting (the window's ClockSyncResult): 1 accepted, 2 refused, 0 while Apply's
    // clock frame waits for its reply.
    std::int16_t verifyResult = 1;
    bool BufferViewUpdate = true; // the parser also writes the buffer view's lists
};

// Job words of the web requests that the link reads or moves.
// A web request taken up as a job: the row it answers and what the job needs of the request,
// held apart, so that no text of the request can ever name another row.
struct WebRequestInHand {
    std::string transactionId; // the request_response row to answer
    std::string request;       // setHandle: the request text; backup: field 1; restore: the file
    std::string handleId = {}; // setHandle: the handle the request was checked against

    bool operator==(const WebRequestInHand&) const = default;
};

// Which setHandle job is meant: its row, and its place among the jobs accepted (an id the web
// application uses again names another job). A completion that comes back later (the store of
// the read-back) carries the identity of the job it was started for.
struct SetHandleJobIdentity {
    std::string transactionId;
    std::uint64_t acceptedAs = 0;

    bool operator==(const SetHandleJobIdentity&) const = default;
};

struct WebRequestJobs {
    WebJobState Proc_getPresentedCardFlag = WebJobState::Idle; // Idle, Accepted (asked), Finished
    WebJobState Proc_getSensorModeFlag = WebJobState::Idle;
    WebJobState Proc_setHandleFlag = WebJobState::Idle;
    WebRequestInHand Proc_setHandleRequest;  // the setHandle job in hand; empty when idle
    std::uint64_t setHandleJobsAccepted = 0; // counts the acceptances: part of a job's identity
    // The frames the job and the reads sent, the latest of each: only a reply to one of their
    // own frames moves them on.
    FrameRunPtr setHandleRun;
    FrameRunPtr presentedCardRun;
    FrameRunPtr sensorModeRun;
    std::int16_t Proc_setBackupFlag = 0;     // 1 while a backup of a web request runs
    WebRequestInHand Proc_setBackupRequest;  // the row and field 1 of the request
    std::int16_t Proc_setRestoreFlag = 0;    // 1 while a restore of a web request runs
    WebRequestInHand Proc_setRestoreRequest; // the row and the file restored

    SetHandleJobIdentity setHandleJob() const {
        return {Proc_setHandleRequest.transactionId, setHandleJobsAccepted};
    }
};

// Takes request up as the one setHandle job in hand; false while another job is in hand.
inline bool AcceptSetHandleJob(WebRequestJobs& jobs, const WebRequestInHand& request) {
    if (!MoveWebJob(jobs.Proc_setHandleFlag, WebJobEvent::Accept)) {
        return false;
    }
    jobs.Proc_setHandleRequest = request;
    ++jobs.setHandleJobsAccepted;
    return true;
}

// Moves the setHandle job only while job is still the one in hand: a late completion of a job
// already answered never moves the job that followed it.
inline bool MoveSetHandleJob(WebRequestJobs& jobs, const SetHandleJobIdentity& job,
                             WebJobEvent event) {
    return jobs.setHandleJob() == job && MoveWebJob(jobs.Proc_setHandleFlag, event);
}

// The program-wide words the link engine reads and writes, in one place so that the shell
// owns one instance and hands it to the link, the discovery and the forms.
struct LinkWords {
    HandleBuffer handle;
    LinkState link;
    LoadProgressWords progress;
    PanelWords panel;
    WebRequestJobs jobs;
};

// A new link starts without a handle and without any web request in hand: the main window's
// load and a positive port scan both begin from here. A setHandle job still waiting to be taken
// up keeps its request, so that its timer answers it: fail, unless the handle it was checked
// against is on the link again by then. Dropped here, its row would get no answer at all.
inline void ResetLinkAndRequestWords(LinkWords& words) {
    words.link.HandleConnectionFlag = 0;
    words.link.UpdateHandleConnectedFlag = kStateNoHandle;
    WebRequestJobs& jobs = words.jobs;
    const bool jobWaiting = jobs.Proc_setHandleFlag == WebJobState::Accepted;
    for (WebJobState* word : {&jobs.Proc_getPresentedCardFlag, &jobs.Proc_getSensorModeFlag,
                              &jobs.Proc_setHandleFlag}) {
        if (word != &jobs.Proc_setHandleFlag || !jobWaiting) {
            MoveWebJob(*word, WebJobEvent::Reset);
        }
    }
    if (!jobWaiting) {
        jobs.Proc_setHandleRequest = {};
    }
    for (FrameRunPtr* run : {&jobs.setHandleRun, &jobs.presentedCardRun, &jobs.sensorModeRun}) {
        if (*run) {
            (*run)->withdraw("the link was started again (a new port scan)");
        }
        run->reset();
    }
}

} // namespace lokmar
