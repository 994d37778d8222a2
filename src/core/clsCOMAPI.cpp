#include "core/clsCOMAPI.h"

#include "platform/AsciiCase.h"
#include "platform/SerialSettings.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <thread>
#include <vector>

namespace lokmar {
namespace {

// The message of a failed open, as the system has always shown it (escaped: "??!" is a trigraph).
constexpr const char* openFailedMessage = "\?\?\?\?\?\?!";
constexpr std::chrono::milliseconds passPause{10};
constexpr std::chrono::milliseconds silenceLimit{3000};
// A completed write is waited for without a practical limit.
constexpr std::chrono::hours writeWait{24};

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<StopBits> stopBits(const std::string& text) {
    if (text == "1") {
        return StopBits::One;
    }
    if (text == "1.5") {
        return StopBits::OnePointFive;
    }
    if (text == "2") {
        return StopBits::Two;
    }
    return std::nullopt;
}

} // namespace

// The first pass over the settings takes every parity letter but "n" for odd; the full
// settings parser that follows corrects that for four-part settings. A fifth part (an
// end-of-file character) means nothing on a raw line and keeps the first pass in force.
std::optional<SerialSettings> ComApiLineSettings(const std::string& settings) {
    SerialSettings state; // 9600 baud, no parity, 8 data bits, 1 stop bit
    const std::string lower = LowerAscii(settings);
    const auto parts = splitAtCommas(lower);
    if (parts.size() == 4 || parts.size() == 5) {
        const auto baud = wholeNumber(parts[0]);
        const auto dataBits = wholeNumber(parts[2]);
        const auto stop = stopBits(parts[3]);
        if (!baud || !dataBits || !stop) {
            return std::nullopt;
        }
        state = {*baud, parts[1] == "n" ? Parity::None : Parity::Odd, *dataBits, *stop};
    }
    if (parts.size() == 4) {
        try {
            state = parseSerialSettings(lower);
        } catch (const SerialSettingsError&) {
        }
    }
    return state;
}

clsCOMAPI::clsCOMAPI(std::filesystem::path programFolder)
    : ShowMessage([](const std::string& message) { std::cerr << message << '\n'; }),
      portMap_(std::move(programFolder)) {}

clsCOMAPI::~clsCOMAPI() {
    Closed();
}

void clsCOMAPI::setSettings(const std::string& settings) {
    settings_ = settings;
    std::erase(settings_, ' ');
}

void clsCOMAPI::Opened() {
    device_.reset(); // a port still held from an earlier Opened is given up, not leaked
    open_ = false;
    const auto path = portMap_.devicePath(commPort_);
    try {
        if (!path) {
            throw SerialDeviceError("COM" + std::to_string(commPort_) + " is not a known port");
        }
        device_.emplace(SerialDevice::open(*path, SerialSettings{}));
    } catch (const SerialDeviceError&) {
        handle_ = -1;
        if (ShowMessage) {
            ShowMessage(openFailedMessage);
        }
        return;
    }
    handle_ = device_->fd();
    if (!SetupPort()) {
        // A port that cannot take its settings is closed rather than left open unflagged.
        device_.reset();
        handle_ = -1;
        return;
    }
    PurgeBuffers(true, true);
    open_ = true;
}

void clsCOMAPI::Closed() {
    device_.reset(); // closes only a descriptor this object opened
    open_ = false;
    handle_ = -1;
}

bool clsCOMAPI::SetupPort() {
    if (!device_) {
        return false;
    }
    const auto settings = ComApiLineSettings(settings_);
    SetTimeouts(20, 10);
    if (!settings) {
        return false;
    }
    try {
        device_->apply(*settings);
    } catch (const SerialDeviceError&) {
        return false;
    }
    return true;
}

bool clsCOMAPI::SetTimeouts(int readIntervalMs, int writeConstantMs) {
    if (!device_ || readIntervalMs < 0 || writeConstantMs < 0) {
        return false;
    }
    readInterval_ = std::chrono::milliseconds(readIntervalMs);
    writeConstant_ = std::chrono::milliseconds(writeConstantMs);
    return true;
}

void clsCOMAPI::PurgeBuffers(bool receive, bool transmit) {
    if (!device_ || (!receive && !transmit)) {
        return;
    }
    device_->discard(receive && transmit ? SerialDevice::Queue::Both
                     : receive           ? SerialDevice::Queue::Input
                                         : SerialDevice::Queue::Output);
}

void clsCOMAPI::Writing(const std::string& bytes) {
    if (!device_) {
        return;
    }
    const auto count = std::min(bytes.size(), static_cast<std::size_t>(std::max(bufferLen_, 0)));
    try {
        device_->writeAll(std::string_view(bytes).substr(0, count), writeWait);
        device_->drain();
    } catch (const SerialDeviceError&) {
        // Write failures are ignored; the reader notices a dead line.
    }
}

void clsCOMAPI::raiseDataReceived(const std::string& text, bool lineEnd) {
    if (DataReceived) {
        DataReceived(text, lineEnd);
    }
}

void clsCOMAPI::Readding() {
    receiveText_.clear();
    const auto chunkSize = static_cast<std::size_t>(std::max(bufferLen_, 1));
    while (open_) {
        std::this_thread::sleep_for(passPause);
        if (!device_ || !device_->waitReadable(silenceLimit)) {
            return;
        }
        std::string chunk;
        try {
            // A chunk ends when it is full or the line pauses longer than the read interval.
            chunk = device_->readSome(chunkSize);
            while (!chunk.empty() && chunk.size() < chunkSize &&
                   device_->waitReadable(readInterval_)) {
                const std::string more = device_->readSome(chunkSize - chunk.size());
                if (more.empty()) {
                    break;
                }
                chunk += more;
            }
        } catch (const SerialDeviceError&) {
            return;
        }
        if (chunk.empty()) {
            continue;
        }
        receiveText_ += chunk;
        if (chunk.back() == '\r') {
            std::erase(receiveText_, '\r');
            const std::string line = std::exchange(receiveText_, std::string());
            raiseDataReceived(line, true);
        } else {
            raiseDataReceived(chunk, false);
        }
    }
}

} // namespace lokmar
