#pragma once

#include "platform/UniqueFd.h"

#include <filesystem>
#include <string>

namespace lokmar::sim {

// A pseudo-terminal seen from the device side: we hold the master, the program under test opens
// the slave as its serial port. We also keep one slave descriptor of our own (never read), so
// the master stays usable while the program closes and reopens the port; the slave starts raw.
class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::system_error

    int masterFd() const noexcept { return master_.get(); }
    const std::filesystem::path& slavePath() const noexcept { return slavePath_; }

private:
    UniqueFd master_;
    UniqueFd heldSlave_;
    std::filesystem::path slavePath_;
};

} // namespace lokmar::sim
