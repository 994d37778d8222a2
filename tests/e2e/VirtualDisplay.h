#pragma once

// A private X display (Xvfb) and the keyboard and mouse of a person on it (xdotool), so an
// end-to-end test can edit the real program's window the way a technician does.
#include "platform/ExecWords.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lokmar::road {

class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        // Xvfb writes its display number to the pipe once it accepts clients. Without -noreset
        // it resets whenever its last client leaves, and a client connecting in that moment
        // (the program after a probe such as xdotool) is refused.
        const std::string writeEnd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb",        "-displayfd", writeEnd, "-screen", "0",
                                      "1280x800x24", "-nolisten",  "tcp",    "-noreset"};
        pid_ = spawn("/usr/bin/Xvfb", args, {});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n == 1 && c == '\n') {
                break;
            }
            if (n == 1) {
                number.push_back(c);
            } else if (n == 0) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        ::close(fds[0]);
        if (number.empty()) {
            throw std::runtime_error("Xvfb did not start (Debian package xvfb)");
        }
        display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The environment entries that put a Qt program on this display.
    std::vector<std::string> programEnvironment() const {
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_};
    }

    // xdotool with these arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        const pid_t pid = spawn("/usr/bin/xdotool", all, {"DISPLAY=" + display_});
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool click(int x, int y) const {
        return xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    }
    bool type(const std::string& text) const { return xdotool({"type", "--delay", "60", text}); }
    bool key(const std::string& keys) const { return xdotool({"key", keys}); }
    // Waits until a window whose title matches the pattern (a regular expression) is shown.
    bool waitForWindow(const std::string& titlePattern, std::chrono::seconds within) const {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!xdotool({"search", "--onlyvisible", "--name", titlePattern})) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

private:
    static pid_t spawn(const std::string& program, std::vector<std::string> args,
                       const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string_view(*e).rfind("DISPLAY=", 0) != 0 || extraEnv.empty()) {
                env.emplace_back(*e);
            }
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv = ExecWords(args);
        std::vector<char*> envp = ExecWords(env);
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            throw std::runtime_error("cannot start " + program);
        }
        return pid;
    }

    pid_t pid_ = 0;
    std::string display_;
};

} // namespace lokmar::road
