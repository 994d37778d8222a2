#pragma once

#include "platform/CommControl.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
    // link timer polls.
    template <typename Done>
    std::string readUntil(Done done, std::chrono::milliseconds timeout = 2000ms) {
        std::string got;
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
    std::string readBytes(std::size_t count, std::chrono::milliseconds timeout = 2000ms) {
        return readUntil([&](const std::string& got) { return got.size() >= count; }, timeout);
    }
    std::string readLines(std::size_t lines, std::chrono::milliseconds timeout = 2000ms) {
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
    std::string ask(const std::string& body, std::size_t lines = 1) {
        port_.Output(commandFrame(body));
        return readLines(lines);
    }

    test::TempFolder folder_;
    SimulatedHandle handle_{folder_ / "dosdevices", 3};
    CommControl port_{folder_.path()};
};

} // namespace lokmar::sim
