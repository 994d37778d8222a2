#pragma once

// The giver's thread of a DbWorker in a test: outcomes posted by the worker wait here until the
// test runs them, as the program's event loop runs them.
#include "db/DbWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lokmar::test {

class GiverThread {
public:
    DbWorker::Post post() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(call));
        };
    }
    // Runs what was posted until done() holds or the deadline passes.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::seconds within = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::vector<std::function<void()>> calls;
            {
                std::lock_guard lock(mutex_);
                calls.swap(posted_);
            }
            for (auto& call : calls) {
                EXPECT_EQ(std::this_thread::get_id(), id_)
                    << "an outcome ran off the giver's thread";
                call();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::thread::id id_ = std::this_thread::get_id();
};

} // namespace lokmar::test
