/*
 * Opens both ends of a pseudo-terminal, non-blocking and never as the controlling terminal, and
 * throws at the first step that fails.
 */
#include "sim/PseudoTerminal.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>

namespace lokmar::sim {
namespace {

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal()
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (!master_) {
        fail("posix_openpt");
    }
    if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
        fail("grantpt/unlockpt");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master_.get(), name.data(), name.size()) != 0) {
        fail("ptsname_r");
    }
    slavePath_ = name.data();
    heldSlave_.reset(::open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!heldSlave_) {
        fail("open pseudo-terminal slave");
    }
    // The mode belongs to the terminal, not to this descriptor, so it is there for whoever opens
    // the slave next. Without it the line discipline could echo bytes and translate CR.
    termios mode{};
    if (::tcgetattr(heldSlave_.get(), &mode) != 0) {
        fail("tcgetattr");
    }
    ::cfmakeraw(&mode);
    if (::tcsetattr(heldSlave_.get(), TCSANOW, &mode) != 0) {
        fail("tcsetattr");
    }
}

} // namespace lokmar::sim
