#pragma once

#include "core/Clock.h"
#include "platform/CommControl.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lokmar::testing {

// A steady clock that only moves when a wait moves it.
struct SteppedClock : Clock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::time_point steadyNow() const override { return now; }
    LocalDateTime localNow() const override { return {2026, 12, 5, 9, 7, 3, 0, 6}; }
    void advance(std::chrono::milliseconds by) { now += by; }
};

// What sits on one port number: whether it can be opened, and what comes back after each
// write (chunks with their delay after the write).
struct ScriptedDevice {
    bool openable = true;
    std::vector<std::pair<std::chrono::milliseconds, std::string>> answer;
};

// The machine's serial ports as a test scripts them; both controls of the window share it, so
// a port open in one of them is busy for the other.
struct ScriptedBus {
    explicit ScriptedBus(const SteppedClock& c) : clock(c) {}
    const SteppedClock& clock;
    std::map<int, ScriptedDevice> devices;
    std::map<int, int> opens;           // port -> times opened
    std::vector<std::string> writes;    // "COM7:" + bytes, in order
    std::vector<int> probedPorts;       // port of each write, in order
    std::map<int, const void*> ownedBy; // open ports
};

class ScriptedPort : public CommControl {
public:
    explicit ScriptedPort(ScriptedBus& bus) : CommControl("/nonexistent"), bus_(bus) {}

    int CommPort() const override { return port_; }
    void setCommPort(int port) override {
        if (open_ || port < 1 || port > 255) {
            throw CommError("port number refused");
        }
        port_ = port;
    }
    std::string Settings() const override { return settings_; }
    void setSettings(const std::string& settings) override { settings_ = settings; }
    bool PortOpen() const override { return open_; }
    void setPortOpen(bool open) override {
        if (!open) {
            if (open_) {
                bus_.ownedBy.erase(port_);
            }
            open_ = false;
            pending_.clear();
            return;
        }
        const auto device = bus_.devices.find(port_);
        if (open_ || device == bus_.devices.end() || !device->second.openable ||
            bus_.ownedBy.count(port_)) {
            throw CommError("cannot open COM" + std::to_string(port_));
        }
        bus_.ownedBy[port_] = this;
        ++bus_.opens[port_];
        open_ = true;
    }
    int InBufferCount() const override {
        int count = 0;
        for (const auto& [at, bytes] : pending_) {
            if (at <= bus_.clock.now) {
                count += static_cast<int>(bytes.size());
            }
        }
        return count;
    }
    std::string Input() override {
        if (!open_) {
            throw CommError("closed");
        }
        std::string due;
        std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> later;
        for (auto& chunk : pending_) {
            if (chunk.first <= bus_.clock.now) {
                due += chunk.second;
            } else {
                later.push_back(chunk);
            }
        }
        pending_ = std::move(later);
        return due;
    }
    void Output(const std::string& bytes) override {
        if (!open_) {
            throw CommError("closed");
        }
        bus_.writes.push_back("COM" + std::to_string(port_) + ":" + bytes);
        bus_.probedPorts.push_back(port_);
        for (const auto& [delay, chunk] : bus_.devices[port_].answer) {
            pending_.emplace_back(bus_.clock.now + delay, chunk);
        }
    }

private:
    ScriptedBus& bus_;
    int port_ = 1;
    std::string settings_ = "9600,n,8,1";
    bool open_ = false;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> pending_;
};

// A handle's answer to the probe: the reply to the read of field 00 carrying a 16-byte ID.
inline std::string ProbeAnswerBytes(const std::string& id = "LMID-0000000007A") {
    return std::string("\x02\x11"
                       "717110") +
           id + "\x03\r\n";
}

} // namespace lokmar::testing
