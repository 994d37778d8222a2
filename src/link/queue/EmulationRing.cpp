#include "link/queue/EmulationRing.h"

namespace lokmar {

void EmulationRing::Start() {
    EmuCmdRingIndex = 0;
    EmuCmdRingMax = 299;
}

int EmulationRing::Store(std::string cmd) {
    int next = EmuCmdRingIndex <= EmuCmdRingMax ? EmuCmdRingIndex + 1 : 0;
    // The two words are public: a maximum set above 299 must not write past the ring.
    if (next < 0 || next >= kSlots)
        next = 0;
    EmuCmdRingIndex = next;
    EmuCmdRing[static_cast<std::size_t>(next)] = std::move(cmd);
    return next;
}

} // namespace lokmar
