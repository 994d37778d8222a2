/*
 * Holds the port number, the settings and an optional device, whose presence is the open state.
 * Number and settings can be prepared while closed; setPortOpen then resolves the number to a path
 * and opens it with the stored settings. While open, the number is fixed but new settings go
 * straight to the device. Device errors are rethrown as CommError with the port name in front.
 */
#include "platform/CommControl.h"

#include "platform/ProgramFolder.h"
#include "platform/SerialDevice.h"
#include "platform/SerialPortMap.h"
#include "platform/SerialSettings.h"

#include <chrono>
#include <optional>

namespace lokmar {
namespace {

// Long enough for a full output queue at 9600 baud to drain, short enough not to hang a tick.
constexpr std::chrono::milliseconds outputTimeout{2000};

std::string portName(int port) {
    return "COM" + std::to_string(port);
}

} // namespace

struct CommControl::Impl {
    explicit Impl(std::filesystem::path programFolder) : portMap(std::move(programFolder)) {}

    SerialPortMap portMap;
    int commPort = 1;
    // Settings returns this text as it was given, while the parsed form below goes to the device;
    // setSettings replaces both together.
    std::string settingsText = "9600,n,8,1";
    SerialSettings settings;
    std::optional<SerialDevice> device;

    // Guards Input and Output, naming the operation in the error. InBufferCount answers 0 on a
    // closed port instead.
    SerialDevice& openDevice(const char* operation) {
        if (!device) {
            throw CommError(portName(commPort) + ": " + operation + " needs an open port");
        }
        return *device;
    }
};

CommControl::CommControl() : CommControl(executableFolder()) {}

CommControl::CommControl(std::filesystem::path programFolder)
    : impl_(std::make_unique<Impl>(std::move(programFolder))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
CommControl::~CommControl() = default;

int CommControl::CommPort() const {
    return impl_->commPort;
}

void CommControl::setCommPort(int port) {
    if (impl_->device) {
        throw CommError(portName(impl_->commPort) + ": port number cannot change while open");
    }
    if (port < 1 || port > MaxCommPortNumber) {
        throw CommError("invalid port number " + std::to_string(port) + " (1-" +
                        std::to_string(MaxCommPortNumber) + ")");
    }
    impl_->commPort = port;
}

std::string CommControl::Settings() const {
    return impl_->settingsText;
}

void CommControl::setSettings(const std::string& settings) {
    // Both stored forms change only after parsing and, on an open port, applying have succeeded,
    // so a refused string leaves the previous ones in place.
    SerialSettings parsed;
    try {
        parsed = parseSerialSettings(settings);
        if (impl_->device) {
            impl_->device->apply(parsed);
        }
    } catch (const std::exception& error) {
        throw CommError(portName(impl_->commPort) + ": " + error.what());
    }
    impl_->settings = parsed;
    impl_->settingsText = settings;
}

bool CommControl::PortOpen() const {
    return impl_->device.has_value();
}

void CommControl::setPortOpen(bool open) {
    const std::string name = portName(impl_->commPort);
    if (!open) {
        // Resetting an empty optional does nothing, so closing twice is harmless.
        impl_->device.reset();
        return;
    }
    if (impl_->device) {
        throw CommError(name + ": port is already open");
    }
    const auto path = impl_->portMap.devicePath(impl_->commPort);
    if (!path) {
        throw CommError(name + ": no such serial port (no link in " +
                        impl_->portMap.dosdevicesFolder().string() + ")");
    }
    try {
        // If open throws, emplace is never reached and PortOpen stays false, so opening can be
        // tried again.
        impl_->device.emplace(SerialDevice::open(*path, impl_->settings));
    } catch (const SerialDeviceError& error) {
        throw CommError(name + ": " + error.what());
    }
}

int CommControl::InBufferCount() const {
    if (!impl_->device) {
        return 0;
    }
    try {
        return static_cast<int>(impl_->device->bytesWaiting());
    } catch (const SerialDeviceError& error) {
        throw CommError(portName(impl_->commPort) + ": " + error.what());
    }
}

std::string CommControl::Input() {
    SerialDevice& device = impl_->openDevice("Input");
    try {
        return device.readAvailable();
    } catch (const SerialDeviceError& error) {
        throw CommError(portName(impl_->commPort) + ": " + error.what());
    }
}

void CommControl::Output(const std::string& bytes) {
    SerialDevice& device = impl_->openDevice("Output");
    try {
        // At 9600,n,8,1 a byte takes ten bits on the line, so the two seconds cover about 1920
        // bytes.
        device.writeAll(bytes, outputTimeout);
    } catch (const SerialDeviceError& error) {
        throw CommError(portName(impl_->commPort) + ": " + error.what());
    }
}

} // namespace lokmar
