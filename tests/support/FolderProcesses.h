#pragma once

// What a test's program folder left running. A web server the manager started outlives the
// program (it is a service) and, once the test removed its folder, holds its port until the
// machine restarts: every test that may have started one ends it with EndProcessesBelow.

#include "platform/ExecWords.h"
#include "support/ProcessesBelow.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lokmar::test {

// Ends everything the folder's program left running, whatever the test's outcome: waits for
// the service script's runs to end (a START the program started just before it ended may not
// have reached the script's lock yet, and would otherwise start the server after the STOP),
// runs the script's STOP, then kills what is still running from below the folder
// (ProcessesBelow). Returns the processes that the STOP left and had to be killed.
inline std::vector<pid_t> EndProcessesBelow(const std::filesystem::path& folder) {
    using namespace std::chrono_literals;
    const std::string script = (folder / "services/servicesrun.sh").string();
    const auto scriptRuns = [&] {
        for (const pid_t pid : ProcessesBelow(folder)) {
            const auto words = CommandWords("/proc/" + std::to_string(pid));
            if (words.size() >= 2 && words[1] == script)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (scriptRuns() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    if (std::filesystem::exists(script)) {
        std::vector<std::string> words{"/bin/sh", script, "STOP"};
        std::vector<char*> argv = ExecWords(words);
        pid_t pid = 0;
        if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) == 0)
            ::waitpid(pid, nullptr, 0);
    }
    const std::vector<pid_t> left = ProcessesBelow(folder);
    for (int round = 0; round < 200; ++round) {
        const std::vector<pid_t> running = ProcessesBelow(folder);
        if (running.empty())
            break;
        for (const pid_t pid : running)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(50ms);
    }
    return left;
}

} // namespace lokmar::test
