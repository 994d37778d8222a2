#pragma once

#include "platform/SerialSettings.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lokmar {

class SerialDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open terminal device in raw, non-blocking mode: a real UART, a USB adapter or the slave
// side of a pseudo-terminal alike. Opening takes the port for this process alone (an advisory
// lock that root cannot bypass, plus the terminal's exclusive mode) and empties both queues,
// so that bytes left from an earlier user are never read as a reply.
class SerialDevice {
public:
    enum class Queue { Input, Output, Both };

    // Throws SerialDeviceError naming the device and the reason.
    static SerialDevice open(const std::filesystem::path& device, const SerialSettings& settings);

    SerialDevice(SerialDevice&&) noexcept = default;
    SerialDevice& operator=(SerialDevice&&) noexcept;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;
    ~SerialDevice();

    void apply(const SerialSettings& settings); // throws SerialDeviceError
    int fd() const noexcept { return fd_.get(); }
    const std::filesystem::path& path() const noexcept { return path_; }

    std::size_t bytesWaiting() const; // FIONREAD; throws SerialDeviceError
    // Every byte waiting now, without blocking; throws SerialDeviceError when the line is gone.
    std::string readAvailable();
    // At most maxBytes bytes waiting now (possibly none); throws SerialDeviceError.
    std::string readSome(std::size_t maxBytes);
    // True when a byte can be read within the timeout; false on timeout or a failed line.
    bool waitReadable(std::chrono::milliseconds timeout) const;
    // Writes every byte, waiting for room at most the timeout in all; throws SerialDeviceError.
    void writeAll(std::string_view bytes, std::chrono::milliseconds timeout);
    void drain();
    void discard(Queue queue);

private:
    SerialDevice(UniqueFd fd, std::filesystem::path path);
    void release() noexcept;
    [[noreturn]] void fail(const std::string& what, int error) const;

    UniqueFd fd_;
    std::filesystem::path path_;
};

} // namespace lokmar
