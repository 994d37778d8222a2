#pragma once

// A program folder for the real web server: an awkward name (a quote, blanks, "$(touch canary)"),
// the shipped services/ tree, and the checks the web and end-to-end tests make on the running
// server from outside the program (its processes in /proc, its listening socket).

#include "db/Schema.h"
#include "platform/ExecWords.h"
#include "support/FolderProcesses.h"
#include "support/ProcFile.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace lokmar::test {

namespace fs = std::filesystem;

inline constexpr const char* kAwkwardFolderName = "o'brien web $(touch canary)";

// Runs the program folder's service script through /bin/sh and waits for it; its exit status,
// -1 when there is no script.
inline int RunServiceScript(const fs::path& programFolder, const std::string& command) {
    const std::string script = (programFolder / "services/servicesrun.sh").string();
    if (!fs::exists(script))
        return -1;
    std::vector<std::string> words{"/bin/sh", script, command};
    std::vector<char*> argv = ExecWords(words);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file named canary anywhere below folder, in the current folder or in "/".
inline bool CanaryBelow(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == "canary")
            return true;
    }
    return fs::exists("canary") || fs::exists(fs::path("/canary"));
}

// An installation's folders as the web server's workers need them: they run as another
// account when the tests run as root.
inline void OpenToWorkers(const fs::path& programFolder) {
    fs::permissions(programFolder.parent_path(), fs::perms(0755));
    fs::permissions(programFolder, fs::perms(0755));
}

class ServerFolder {
public:
    ServerFolder() {
        fs::create_directories(path_);
        OpenToWorkers(path_);
        fs::copy(fs::path(LOKMAR_SOURCE_DIR) / "dist/services", path_ / "services",
                 fs::copy_options::recursive);
    }
    ~ServerFolder() {
        // A server a failed test leaves behind must not outlive the folder.
        EndProcessesBelow(path_);
    }
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }
    std::string server(const std::string& name = "Vorlane_httpd") const {
        return file("services/apache2/bin/" + name);
    }

    int RunScript(const std::string& command) const { return RunServiceScript(path_, command); }
    bool CanaryAnywhere() const { return CanaryBelow(base_.path()); }

private:
    TempFolder base_;
    fs::path path_ = base_.path() / kAwkwardFolderName;
};

// The processes whose first word is path, in id order.
inline std::vector<pid_t> ProcessesRunning(const std::string& path) {
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string cmdline = ReadProcFile(it->path() / "cmdline");
        if (cmdline.substr(0, cmdline.find('\0')) == path)
            found.push_back(std::stoi(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The local addresses (hex, as /proc/net/tcp and tcp6 show them) listening on port.
inline std::vector<std::string> ListeningAddresses(int port) {
    std::vector<std::string> addresses;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // heading
        while (std::getline(in, line)) {
            // "  0: 0100007F:1F90 00000000:0000 0A ..."
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const auto colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex)
                addresses.push_back(local.substr(0, colon));
        }
    }
    return addresses;
}

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names of the program's twelve tables in alphabetical order, as the test page lists them.
inline std::vector<std::string> SortedTableNames() {
    std::vector<std::string> names;
    for (const TableDef& table : BaseTables())
        names.emplace_back(table.name);
    std::sort(names.begin(), names.end());
    return names;
}

template <class Predicate> bool WaitUntil(Predicate done, std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace lokmar::test
