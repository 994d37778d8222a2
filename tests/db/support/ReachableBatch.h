#pragma once

#include "TestServer.h"
#include "db/ExecuteSQLNow.h"

#include <chrono>
#include <string>
#include <thread>

namespace lokmar::test {

// ExecuteSQLNow of a batch that is to succeed, tried again until it does or the tests' own
// statement limit has passed. ExecuteSQLNow waits for its connection as briefly as the window may
// (through the program's gate, whose back-off then turns calls away for a while), so a loaded
// machine can make a call fail that a quick one would not; a batch runs whole or not at all, so a
// repeat never runs part of it twice. True once it ran.
inline bool ExecuteSQLNowOnceReachable(const SqlBatch& batch, const std::string& connectionString) {
    const auto until = std::chrono::steady_clock::now() + kTestWaitLimits.statement;
    while (ExecuteSQLNow(batch, connectionString) != 1) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace lokmar::test
