#pragma once

#include "platform/CommControl.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace lokmar::sim {

using namespace std::chrono_literals;

inline std::string commandFrame(const std::string& body) {
    return "\x11\x02" + body + "\x03\r\n";
}

// A program folder with a simulated handle on COM3 and the program's serial control opened on
// it, the way the link uses it.
class SimOnPort : public testing::Test {
protected:
    SimOnPort() {
        handle_.setState(initialState());
        handle_.start();
        port_.setCommPort(3);
        port_.setPortOpen(true);
    }

    static HandleState initialState() {
        HandleState state;
        state.setField(0, "LMID-0001A2B3C4D");
        return state;
    }

    // Everything that arrives until the predicate holds or the time is up; polled like the
    // link timer polls. The time is only there to end a read that never completes: a loaded
    // machine may hold up the handle's thread for long.
    template <typename Done>
    std::string readUntil(Done done, std::chrono::milliseconds timeout = 30000ms) {
        std::string got = std::exchange(late_, {});
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(got) && std::chrono::steady_clock::now() < deadline) {
            if (port_.InBufferCount() > 0) {
                got += port_.Input();
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return got;
    }
    std::string readBytes(std::size_t count, std::chrono::milliseconds timeout = 30000ms) {
        return readUntil([&](const std::string& got) { return got.size() >= count; }, timeout);
    }
    std::string readLines(std::size_t lines, std::chrono::milliseconds timeout = 30000ms) {
        return readUntil(
            [&](const std::string& got) {
                std::size_t seen = 0;
                for (auto at = got.find("\r\n"); at != std::string::npos;
                     at = got.find("\r\n", at + 2)) {
                    ++seen;
                }
                return seen >= lines;
            },
            timeout);
    }
    // The bytes that surely reached the port before `until`: read while the clock, looked at after
    // each read, is still short of it. A read that finds the clock past it keeps its bytes for
    // the next read, for they may have come later; so a thread held up on a loaded machine sees
    // fewer early bytes, never bytes that came late.
    std::string readBefore(SimClock::time_point until) {
        std::string early;
        while (SimClock::now() < until) {
            std::string bytes = port_.InBufferCount() > 0 ? port_.Input() : std::string();
            if (SimClock::now() >= until) {
                late_ = std::move(bytes);
                break;
            }
            early += bytes;
            std::this_thread::sleep_for(2ms);
        }
        return early;
    }
    std::string ask(const std::string& body, std::size_t lines = 1) {
        port_.Output(commandFrame(body));
        return readLines(lines);
    }

    test::TempFolder folder_;
    SimulatedHandle handle_{folder_ / "dosdevices", 3};
    CommControl port_{folder_.path()};

private:
    std::string late_; // read by readBefore past its time, for the next read
};

} // namespace lokmar::sim
