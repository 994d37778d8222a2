#pragma once

#include <cstdint>
#include <ostream>

namespace lokmar {

// The state of the setHandle job and of the web reads (getSensorMode, getPresentedCard). The
// numbers are the ones the status display and the "server_busy" answer show.
enum class WebJobState : std::int16_t {
    Idle = 0,             // no job; a read not asked, or its answer taken
    Accepted = 1,         // a setHandle accepted by the broker; a read asked
    Queued = 2,           // the job's frames are queued on the link
    ReadBack = 3,         // the reply to the job's own last read arrived
    StoringConnected = 4, // the read-back's database writes run
    StoringHandle = 5,    // tbhandle and the card links are written
    Finished = 6,         // the answer is due (a read: its value arrived)
};

// What moves the state. Every move is made by MoveWebJob, so the table in WebJobState.cpp is the
// whole of the state's life.
enum class WebJobEvent {
    Accept,              // the broker hands over a setHandle request
    Start,               // the job's frames are queued
    OwnLastReadAnswered, // the reply to the job's own last read
    StoreStarted,        // the synchronisation takes up the read-back
    HandleRowStarted,    // its tbhandle write begins
    Stored,              // the read-back is stored (or, without a database, needs no storing)
    Fail,                // the job ends without success: the answer fail is due
    Answered,            // the row is answered; the job is freed
    Reset,               // a new link: no job, no read
    ReadAsked,           // a web read is queued
    ValueArrived,        // the value the read waits for arrived
    FinishAtOnce,        // the program's own mode other than 1: done whatever the state
};

// Makes the move the event calls for from the current state; false, and nothing changed, when
// the event means nothing in that state (a late store outcome for a job already answered, the
// end of another sequence).
bool MoveWebJob(WebJobState& state, WebJobEvent event);

inline int WebJobDigit(WebJobState state) {
    return static_cast<int>(state);
}

inline std::ostream& operator<<(std::ostream& out, WebJobState state) {
    return out << WebJobDigit(state);
}

} // namespace lokmar
