#pragma once

#include <array>
#include <string>

namespace lokmar {

// Where commands go instead of the queue while the test setting EmuMode is on. Nothing reads
// the ring back; it only keeps the last commands.
class EmulationRing {
public:
    static constexpr int kSlots = 301; // slots 0-300

    int EmuCmdRingIndex = 0; // the slot written last
    int EmuCmdRingMax = 299;

    // Index 0 and maximum 299, as the start of the local services sets them.
    void Start();

    // Advances to the next slot (index + 1 while the index is not above the maximum, else 0;
    // a slot outside the ring also gives 0), stores cmd there and returns the slot.
    int Store(std::string cmd);

    const std::string& slot(int index) const {
        return EmuCmdRing.at(static_cast<std::size_t>(index));
    }

private:
    std::array<std::string, kSlots> EmuCmdRing;
};

} // namespace lokmar
