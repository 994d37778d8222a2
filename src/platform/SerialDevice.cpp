/*
 * Opens a terminal device for one user, sets its line mode and moves bytes without blocking in
 * read or write. Opening locks the port, marks it exclusive, applies the settings and only then
 * empties the queues. Reads return what is there, while waiting is left to poll, either in the
 * readiness check or inside the write loop under one deadline. Failures are thrown with the device
 * path and the system's reason. Closing goes through one release step, shared by the destructor
 * and move assignment, which lifts the exclusive mode first.
 */
#include "platform/SerialDevice.h"

#include "platform/detail/CustomBaudRate.h"
#include "platform/detail/LineMode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace lokmar {
namespace {

std::string describe(int error) {
    return std::strerror(error);
}

} // namespace

SerialDevice::SerialDevice(UniqueFd fd, std::filesystem::path path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

// The device held so far is released before the new one is taken over, so its exclusive mode is
// cleared too. Without the self check, a self-move would close its own port.
SerialDevice& SerialDevice::operator=(SerialDevice&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
    }
    return *this;
}

SerialDevice::~SerialDevice() {
    release();
}

// The terminal's exclusive mode outlives our descriptor while anyone else (the simulated
// handle, a second program) keeps the device open; clear it so the port can be opened again.
void SerialDevice::release() noexcept {
    if (fd_.valid()) {
        ::ioctl(fd_.get(), TIOCNXCL);
        fd_.reset();
    }
}

void SerialDevice::fail(const std::string& what, int error) const {
    throw SerialDeviceError(path_.string() + ": " + what + ": " + describe(error));
}

SerialDevice SerialDevice::open(const std::filesystem::path& device,
                                const SerialSettings& settings) {
    // O_NONBLOCK keeps the open from waiting for a carrier signal, O_NOCTTY keeps the port from
    // becoming the controlling terminal, and O_CLOEXEC keeps it out of programs started later.
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        // EBUSY: another user holds the terminal in exclusive mode.
        throw SerialDeviceError(device.string() + ": " +
                                (error == EBUSY ? std::string("port is in use")
                                 : error == EACCES
                                     ? "permission denied: the user needs the group dialout"
                                 : error == ENOENT || error == ENODEV || error == ENXIO
                                     ? "no such device: " + describe(error)
                                     : "cannot open: " + describe(error)));
    }
    if (!::isatty(fd.get())) {
        throw SerialDeviceError(device.string() + ": not a serial device (not a terminal)");
    }
    // LOCK_NB makes a held lock fail immediately with EWOULDBLOCK instead of waiting for the other
    // user.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        throw SerialDeviceError(device.string() + ": " +
                                (error == EWOULDBLOCK ? std::string("port is in use")
                                                      : "cannot lock: " + describe(error)));
    }
    ::ioctl(fd.get(), TIOCEXCL);
    // From here the object owns the port, so a throw from apply runs the destructor, which lifts
    // the exclusive mode and closes the descriptor.
    SerialDevice opened(std::move(fd), device);
    opened.apply(settings);
    // Done after apply, so bytes received under the previous line settings are dropped as well.
    opened.discard(Queue::Both);
    return opened;
}

void SerialDevice::apply(const SerialSettings& settings) {
    try {
        // Checked before the device is touched, so invalid settings leave the line as it was.
        validateSerialSettings(settings);
    } catch (const SerialSettingsError& error) {
        throw SerialDeviceError(path_.string() + ": " + error.what());
    }
    termios mode{};
    if (::tcgetattr(fd_.get(), &mode) != 0) {
        fail("cannot read line settings", errno);
    }
    const bool standardSpeed = detail::setLineMode(mode, settings);
    if (::tcsetattr(fd_.get(), TCSANOW, &mode) != 0) {
        fail("cannot apply line settings", errno);
    }
    // The custom rate comes after tcsetattr because that call writes the speed too and would
    // replace it. If this step fails, the other line settings are already in force.
    if (!standardSpeed) {
        if (const int error = detail::setCustomBaudRate(fd_.get(), settings.baudRate)) {
            fail("cannot set baud rate " + std::to_string(settings.baudRate), error);
        }
    }
}

std::size_t SerialDevice::bytesWaiting() const {
    int count = 0;
    if (::ioctl(fd_.get(), FIONREAD, &count) != 0) {
        fail("cannot count received bytes", errno);
    }
    // Clamped first, because a negative count would turn into a huge unsigned number.
    return static_cast<std::size_t>(std::max(count, 0));
}

// An interrupted read is repeated. No data yet gives an empty string rather than an error, and a
// read of 0 bytes gives an empty string too.
std::string SerialDevice::readSome(std::size_t maxBytes) {
    std::string bytes(maxBytes, '\0');
    for (;;) {
        const ssize_t got = ::read(fd_.get(), bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {};
        }
        fail("read failed", errno);
    }
}

// Loops until a read comes back empty: 5000 waiting bytes may arrive as 4096, then 904, then
// nothing. Bytes that come in during the loop are included.
std::string SerialDevice::readAvailable() {
    std::string all;
    for (;;) {
        const std::string chunk = readSome(4096);
        if (chunk.empty()) {
            return all;
        }
        all += chunk;
    }
}

// Poll can also wake for a hang-up or an error, hence the test of POLLIN. An interrupted wait
// counts as not readable, and a negative timeout waits without limit.
bool SerialDevice::waitReadable(std::chrono::milliseconds timeout) const {
    pollfd entry{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

void SerialDevice::writeAll(std::string_view bytes, std::chrono::milliseconds timeout) {
    // One deadline covers the whole call, so partial writes do not extend it. It is looked at only
    // when the device takes no bytes; with a timeout of 0 one write is still tried.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail("write failed", errno);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw SerialDeviceError(path_.string() + ": write timed out with " +
                                    std::to_string(bytes.size()) + " bytes unsent");
        }
        // Waits in slices of at most 1000 ms, which also keeps the value within int: 2500 ms left
        // becomes about 1000, 1000 and 500. The result is not needed, as the next write shows
        // whether there is room.
        pollfd entry{fd_.get(), POLLOUT, 0};
        ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    }
}

void SerialDevice::drain() {
    while (::tcdrain(fd_.get()) != 0) {
        if (errno != EINTR) {
            fail("cannot drain output", errno);
        }
    }
}

void SerialDevice::discard(Queue queue) {
    // Indexed by the value of Queue, so this order must match Input, Output, Both in the enum.
    static constexpr std::array<int, 3> selectors{TCIFLUSH, TCOFLUSH, TCIOFLUSH};
    ::tcflush(fd_.get(), selectors[static_cast<std::size_t>(queue)]);
}

} // namespace lokmar
