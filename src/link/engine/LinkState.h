#pragma once

#include <cstdint>

namespace lokmar {

// Values of UpdateHandleConnectedFlag.
enum HandleConnectedState : std::int16_t {
    kStateIdle = 0,            // idle
    kStateFullReadRunning = 1, // a read of the whole handle runs
    kStateFullReadDone = 2,    // that read is complete
    kStateWritingRow = 3,      // the connected-handle row is being written
    kStateNewHandle = 4,       // a new handle was accepted
    kStateNoHandle = 5,        // no handle, or the handle was lost or replaced
    kStateHandleAnswered = 6,  // a handle ID arrived while idle
};

// The connection words shared by the link engine, the handle discovery and the buffer view.
struct LinkState {
    std::int16_t UpdateHandleConnectedFlag = kStateNoHandle;
    std::int16_t HandleConnectionFlag = 0; // 1 while a handle answers on the link
    int LoopCmdInterval = 400;             // waiting time of the heartbeat item, ms
};

} // namespace lokmar
