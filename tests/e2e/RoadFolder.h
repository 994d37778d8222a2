#pragma once

// A program folder for runs of the real program against the simulated handle: its own copy of
// LokmarUtilities, the shipped settings with short waiting times, dosdevices for COM7, and the
// helpers that read the simulator's frame log. Shared by the end-to-end tests and benchmarks.
#include "core/Ini.h"
#include "platform/ExecWords.h"
#include "sim/SimulatedHandle.h"
#include "support/FolderProcesses.h"
#include "support/HttpGet.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace lokmar::road {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string kHandleId = "LMID-0000000007A";

// A program folder with its own copy of the program, the shipped settings with short waiting
// times, and the simulated handle linked as COM7.
class RoadFolder {
public:
    // below: a sub-folder of the temporary folder to use as the program folder.
    explicit RoadFolder(const std::map<std::string, std::string>& application,
                        const std::string& below = {})
        : base_(below.empty() ? temp_.path() : temp_ / below) {
        fs::create_directories(base_);
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "LokmarUtilities", base_ / "LokmarUtilities");
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "dist/Setting.ini", base_ / "Setting.ini");
        fs::create_directories(base_ / "Restart");
        fs::create_directories(base_ / "dosdevices");
        std::map<std::string, std::string> keys{{"optAutoConnectCOM", "7"},
                                                {"optShowInSysTray", "0"},
                                                {"optCmdResponseTime1", "100"},
                                                {"optCmdResponseTime2", "100"},
                                                {"optScanCOMInterval", "1000"},
                                                {"optConnectionHeartBeatInterval", "1000"},
                                                {"optConnectionDiscoverInterval", "1000"},
                                                {"MaxCardAddress", "54"}};
        for (const auto& [key, value] : application) {
            keys[key] = value;
        }
        for (const auto& [key, value] : keys) {
            WriteIniValue("Application", key, value, file("Setting.ini"));
        }
        // A port of its own: a server another run left on the shipped port, or a test running
        // beside this one, must not take this folder's.
        WriteIniValue("apache", "listen_port", std::to_string(listenPort_), file("Setting.ini"));
        std::ofstream(base_ / "screen.json")
            << R"({"screens":[{"name":"e2e","x":0,"y":0,"width":1600,"height":1000,)"
            << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    }
    // The program, and whatever it started from the folder (its web server above all), ends
    // with the folder whatever the test's outcome.
    ~RoadFolder() {
        stop();
        test::EndProcessesBelow(base_);
    }
    std::string file(const std::string& relative) const { return (base_ / relative).string(); }
    fs::path dosdevices() const { return base_ / "dosdevices"; }
    const fs::path& path() const { return base_; }
    pid_t pid() const { return pid_; }
    // The web server's port ([apache] listen_port), free when the folder was made.
    int listenPort() const { return listenPort_; }
    // Where the program's standard error goes (the program folder unless set): a folder the
    // test makes read-only cannot take it.
    void setOutputFolder(fs::path folder) { output_ = std::move(folder); }

    // Waits for the program to end by itself; its exit status, or nothing when it still runs.
    std::optional<int> waitExit(std::chrono::seconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!exited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return exited();
    }

    // extraEnvironment: "NAME=value" entries that replace the test's own; without a
    // QT_QPA_PLATFORM among them the program runs offscreen (a real X display:
    // "QT_QPA_PLATFORM=xcb", "DISPLAY=:5").
    void start(const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> env = extraEnvironment;
        const auto startsWith = [](std::string_view entry, std::string_view prefix) {
            return entry.substr(0, prefix.size()) == prefix;
        };
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& e) { return startsWith(e, "QT_QPA_PLATFORM="); })) {
            env.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + file("screen.json"));
        }
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            const auto named = [&](const std::string& given) {
                return entry.substr(0, entry.find('=') + 1) ==
                       std::string_view(given).substr(0, given.find('=') + 1);
            };
            if (std::none_of(env.begin(), env.end(), named)) {
                env.emplace_back(*e);
            }
        }
        std::vector<char*> envp = ExecWords(env);
        std::string program = file("LokmarUtilities");
        char* argv[] = {program.data(), nullptr};
        // What a user would read in the terminal goes to a file of the folder.
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, 2, (output_ / "stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int spawned =
            ::posix_spawn(&pid_, program.c_str(), &output, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&output);
        if (spawned != 0) {
            throw std::runtime_error("cannot start the program");
        }
    }
    // Sends a signal to the running program and leaves it running.
    void signal(int number) const {
        if (pid_ > 0) {
            ::kill(pid_, number);
        }
    }
    // What the program wrote to standard error so far.
    std::string standardError() const {
        std::ifstream in(output_ / "stderr.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The program's exit status once it has ended, without waiting; nothing while it runs.
    std::optional<int> exited() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitStatus_;
    }
    // Every entry of the error logs the program wrote (one file per hour).
    std::string errorLog() const {
        std::string all;
        for (const auto& entry : fs::directory_iterator(base_)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 10 && name.substr(name.size() - 10) == "_Debug.ini") {
                std::ifstream in(entry.path());
                all.append(std::istreambuf_iterator<char>(in), {});
            }
        }
        return all;
    }
    // SIGTERM closes the program by its ordinary close; its exit status, or nothing. The close
    // is waited for a minute: its database and web server work is slow on a loaded machine.
    std::optional<int> stop() {
        if (pid_ <= 0) {
            return exitStatus_;
        }
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exitStatus_;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return std::nullopt;
    }

private:
    test::TempFolder temp_;
    fs::path base_;
    int listenPort_ = test::FreeLoopbackPort();
    fs::path output_ = base_;
    pid_t pid_ = 0;
    std::optional<int> exitStatus_;
};

// The starter and its Restart.ini, as shipped, with the test's keys ("Monitoring/<key>" for
// that section, every other key of [Restart]).
inline void InstallStarter(const RoadFolder& folder,
                           const std::map<std::string, std::string>& keys) {
    fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "Restart/Lokmar_Starter",
                  folder.file("Restart/Lokmar_Starter"));
    fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "dist/Restart/Restart.ini",
                  folder.file("Restart/Restart.ini"));
    for (const auto& [key, value] : keys)
        WriteIniValue(key.starts_with("Monitoring/") ? "Monitoring" : "Restart",
                      key.starts_with("Monitoring/") ? key.substr(11) : key, value,
                      folder.file("Restart/Restart.ini"));
}

inline sim::HandleState configuredHandle() {
    sim::HandleState state;
    const std::map<int, std::string> fields{{0x00, kHandleId},
                                            {0x01, "01"
                                                   "1"},
                                            {0x02, "Model 1"},
                                            {0x03, "SN-0007"},
                                            {0x04, "Rack door A"},
                                            {0x05, "front"},
                                            {0x06, "Zone 1"},
                                            {0x07, "Rack 7"},
                                            {0x08, "261205090703"},
                                            {0x09, "123456"},
                                            {0x0A, "1101"},
                                            {0x0B, "FW 1.2"}};
    for (const auto& [field, value] : fields) {
        state.setField(field, value);
    }
    state.slots[7] = "0BADCAFE";
    state.slots[8] = "00000001";
    state.slots[51] = "0BADCAFE";
    state.sensorDetection = "00";
    state.adminMode = "0105";
    return state;
}

inline std::string frame(const std::string& body) {
    return "\x11\x02" + body + "\x03\r\n";
}

// The bodies of a full read with MaxCardAddress 54, in the order they must reach the handle.
inline std::vector<std::string> fullReadBodies() {
    std::vector<std::string> bodies{"710104", "710100", "710101", "710102", "710103"};
    const char* hex = "0123456789ABCDEF";
    for (int field = 5; field <= 0x0B; ++field) {
        bodies.push_back(std::string("71010") + hex[field]);
    }
    for (const char* body : {"1500", "8100", "1900", "1B00", "510132"}) {
        bodies.emplace_back(body);
    }
    for (int slot = 0; slot <= 54; ++slot) {
        bodies.push_back(std::string("5101") + hex[slot / 16] + hex[slot % 16]);
    }
    return bodies;
}

inline std::vector<std::string> receivedFrames(const sim::SimulatedHandle& handle) {
    std::vector<std::string> frames;
    for (const sim::ReceivedFrame& received : handle.received()) {
        frames.push_back(received.bytes);
    }
    return frames;
}

// Where the full read begins (its first frame, the read of field 04) from position `from`.
inline std::optional<std::size_t> fullReadAt(const std::vector<std::string>& frames,
                                             std::size_t from) {
    const std::vector<std::string> bodies = fullReadBodies();
    for (std::size_t i = from; i + bodies.size() <= frames.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < bodies.size() && all; ++k) {
            all = frames[i + k] == frame(bodies[k]);
        }
        if (all) {
            return i;
        }
    }
    return std::nullopt;
}

// When the first full read at or after `since` began: the time its first frame arrived.
inline std::optional<std::chrono::steady_clock::time_point>
fullReadBegins(const std::vector<sim::ReceivedFrame>& frames,
               std::chrono::steady_clock::time_point since) {
    std::vector<std::string> bytes;
    std::size_t first = 0;
    for (const sim::ReceivedFrame& received : frames) {
        first += received.at < since;
        bytes.push_back(received.bytes);
    }
    const std::optional<std::size_t> at = fullReadAt(bytes, first);
    if (!at) {
        return std::nullopt;
    }
    return frames[*at].at;
}

template <class Predicate> inline bool waitFor(Predicate done, std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Waits until the handle has received `count` frames more: the program's link, and the window
// thread whose timers drive it, have moved on that far. A check that something did not happen
// waits on the program's own progress, which a loaded machine slows down with it, not on a clock.
inline bool waitForLinkProgress(const sim::SimulatedHandle& handle, std::size_t count = 3,
                                std::chrono::seconds within = 30s) {
    const std::size_t from = handle.received().size();
    return waitFor([&] { return handle.received().size() >= from + count; }, within);
}

inline std::size_t countOf(const std::vector<std::string>& frames, const std::string& body) {
    return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame(body)));
}

} // namespace lokmar::road
