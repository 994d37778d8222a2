#pragma once

// What a test's program folder left running. A web server the manager started outlives the
// program (it is a service) and, once the test removed its folder, holds its port until the
// machine restarts: every test that may have started one ends it with EndProcessesBelow.

#include "platform/ExecWords.h"
#include "support/ProcFile.h"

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

namespace detail {

inline bool Below(const std::string& word, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (word.size() > folder.size() && word.compare(0, folder.size(), folder) == 0 &&
            word[folder.size()] == '/')
            return true;
    }
    return false;
}

inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names{folder.string()};
    std::error_code ignored;
    const std::string canonical = std::filesystem::weakly_canonical(folder, ignored).string();
    if (!canonical.empty() && canonical != names.front())
        names.push_back(canonical);
    return names;
}

// The first two words of a process's command line (a program, or a shell and its script).
inline std::vector<std::string> FirstWords(const std::filesystem::path& process) {
    const std::string cmdline = ReadProcFile(process / "cmdline");
    std::vector<std::string> words;
    for (std::size_t at = 0; at < cmdline.size() && words.size() < 2;) {
        const std::size_t end = std::min(cmdline.find('\0', at), cmdline.size());
        words.push_back(cmdline.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

} // namespace detail

// The processes, not this one, that run from below folder: their program or the script their
// shell runs lies there. Zombies have no command line and are not listed.
inline std::vector<pid_t> ProcessesBelow(const std::filesystem::path& folder) {
    const std::vector<std::string> names = detail::FolderNames(folder);
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid())
            continue;
        for (const std::string& word : detail::FirstWords(it->path())) {
            if (detail::Below(word, names)) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// Ends everything the folder's program left running, whatever the test's outcome: waits for
// the service script's runs to end (a START the program started just before it ended may not
// have reached the script's lock yet, and would otherwise start the server after the STOP),
// runs the script's STOP, then kills what is still running from below the folder. Returns the
// processes that the STOP left and had to be killed.
inline std::vector<pid_t> EndProcessesBelow(const std::filesystem::path& folder) {
    using namespace std::chrono_literals;
    const std::string script = (folder / "services/servicesrun.sh").string();
    const auto scriptRuns = [&] {
        for (const pid_t pid : ProcessesBelow(folder)) {
            const auto words = detail::FirstWords("/proc/" + std::to_string(pid));
            if (words.size() == 2 && words[1] == script)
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
