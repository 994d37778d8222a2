#pragma once

// A PostgreSQL of one test's own, started by tests/db/pg-start.sh, that the test may freeze
// (SIGSTOP on every process of the server: connections stay open and nothing answers, as with
// a hung server or a dead network path), thaw, stop and start again. The suite's shared server
// is never touched.
#include "TestServer.h"
#include "support/ProcFile.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lokmar::test {

class PrivateServer {
public:
    PrivateServer() {
        run(script("pg-start.sh") + " " + stateFile() + " >/dev/null");
        server_ = ReadTestServer(stateFile());
        std::ifstream in(stateFile());
        for (std::string line; std::getline(in, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) {
                state_[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
    }
    ~PrivateServer() {
        thaw();
        std::system((script("pg-stop.sh") + " " + stateFile()).c_str());
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    DbLogin login() const { return server_.login("postgres"); }
    std::string connectionString() const { return server_.connectionString("postgres"); }

    // Stops the postmaster first, so that it starts no process meanwhile, then its children.
    void freeze() {
        const pid_t master = postmaster();
        frozen_ = {master};
        ::kill(master, SIGSTOP);
        for (pid_t child : childrenOf(master)) {
            ::kill(child, SIGSTOP);
            frozen_.push_back(child);
        }
    }
    void thaw() {
        for (auto it = frozen_.rbegin(); it != frozen_.rend(); ++it) {
            ::kill(*it, SIGCONT);
        }
        frozen_.clear();
    }
    // A fast shutdown: sessions end, new connections are refused.
    void stop() { pgCtl("-m fast -w -t 60 stop"); }
    void start() {
        pgCtl("-l " + state_.at("PG_BASE") + "/server.log -w -t 60 -o \"-p " + server_.port +
              "\" start");
    }

private:
    static std::string script(const std::string& name) {
        return std::string(LOKMAR_SOURCE_DIR) + "/tests/db/" + name;
    }
    static void run(const std::string& command) {
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("failed: " + command);
        }
    }
    std::string stateFile() const { return folder_.file("pg-server.env"); }
    void pgCtl(const std::string& arguments) {
        std::string prefix;
        if (state_.count("PG_SERVER_USER") && ::geteuid() == 0) {
            const std::string user = state_.at("PG_SERVER_USER");
            prefix =
                "setpriv --reuid=" + user + " --regid=$(id -gn " + user + ") --clear-groups -- ";
        }
        run(prefix + state_.at("PG_BIN") + "/pg_ctl -D " + state_.at("PG_BASE") + "/data " +
            arguments + " >/dev/null");
    }
    pid_t postmaster() const {
        std::ifstream pidFile(state_.at("PG_BASE") + "/data/postmaster.pid");
        pid_t pid = 0;
        pidFile >> pid;
        if (pid <= 0) {
            throw std::runtime_error("no postmaster.pid");
        }
        return pid;
    }
    static std::vector<pid_t> childrenOf(pid_t parent) {
        std::vector<pid_t> children;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string content = test::ReadProcFile(entry.path() / "stat");
            // pid (comm) state ppid ...; comm may hold blanks, so read after its last ")".
            const auto close = content.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(content.substr(close + 1));
            std::string state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent) {
                children.push_back(static_cast<pid_t>(std::stol(name)));
            }
        }
        return children;
    }

    TempFolder folder_;
    TestServer server_;
    std::map<std::string, std::string> state_;
    std::vector<pid_t> frozen_;
};

} // namespace lokmar::test
