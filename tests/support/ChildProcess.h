#pragma once

#include "platform/ExecWords.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace lokmar::test {

// A program the test starts as its own child; killed and reaped at the end, so no test leaves
// a process or a zombie behind.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        std::vector<std::string> words = argv;
        std::vector<char*> pointers = ExecWords(words);
        if (::posix_spawn(&pid_, words.front().c_str(), nullptr, nullptr, pointers.data(),
                          environ) != 0)
            throw std::runtime_error("cannot start " + words.front());
    }
    ~ChildProcess() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The wait status once it has ended within the time, else nothing (it still runs).
    std::optional<int> WaitForEnd(std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace lokmar::test
