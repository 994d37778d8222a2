#pragma once

// Which processes run from below a folder: the one rule of the tests' EndProcessesBelow and of
// scripts/leftover-processes.sh (through lokmar-processes-below), so that what a test leaves
// running is found and ended, and nothing else is.
//
// A process of this run's account runs from below the folder when
// - its program lies there (/proc/PID/exe: a test's copy of the program),
// - it works in a folder there (/proc/PID/cwd: the database server works in its data folder),
// - it was started through a path there, a link to its program (the web server runs the
//   system's Apache through services/apache2/bin/<name> and works in "/"): its first word lies
//   there and the kernel names the process after that path's file, or
// - it is a shell (its program is listed in /etc/shells) whose script lies there (the service
//   script).
// Words that merely name a file there (`less` or `tail -f` of a test's log) do not count.
//
// Of another account (the tests run as root; the servers they start drop to other accounts) a
// process counts only when the kernel started it from the folder, or it works in a folder there
// that its account owns. The first is a web server's worker: its master works as root, the
// workers as nobody, and once the master was killed they stay, holding the port. The second is
// a server the run handed a folder: the database server, which refuses to run as root, runs as
// nobody in the folder the tests chowned to it. Another account's process that only works in
// one of the run's own folders or reads a script there (a person looking at a test's files)
// does not count.
//
// An empty folder and the root are refused (std::invalid_argument): every process would lie
// below them.

#include "platform/ProcFiles.h"
#include "support/ProcFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace lokmar::test {

namespace below {

namespace fs = std::filesystem;

// The folder as given and as the kernel shows it (links resolved), which /proc's links use.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
    if (folder.empty())
        throw std::invalid_argument("no folder given: every process would lie below it");
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    std::error_code ignored;
    const fs::path canonical = fs::weakly_canonical(absolute, ignored);
    if (absolute == absolute.root_path() || canonical == canonical.root_path())
        throw std::invalid_argument("the root folder: every process would lie below it");
    std::vector<std::string> names{absolute.string()};
    if (!names.front().empty() && names.front().back() == '/')
        names.front().pop_back();
    if (!canonical.empty() && canonical.string() != names.front())
        names.push_back(canonical.string());
    return names;
}

inline bool IsBelow(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
               path[folder.size()] == '/';
    });
}

// The real user id from /proc/PID/status; -1 when the process has gone.
inline long RealUid(const fs::path& process) {
    std::istringstream status(ReadProcFile(process / "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

// The shells' programs as the kernel names them (/bin/sh: /usr/bin/dash).
inline const std::vector<std::string>& Shells() {
    static const std::vector<std::string> shells = [] {
        std::vector<std::string> found;
        std::ifstream list("/etc/shells");
        for (std::string line; std::getline(list, line);) {
            std::error_code error;
            if (!line.empty() && line.front() == '/')
                found.push_back(fs::canonical(line, error).string());
        }
        return found;
    }();
    return shells;
}

struct Process {
    fs::path proc;   // /proc/PID
    long uid;        // its real user id
    std::string exe; // its program
    std::string cwd; // its working folder
    std::vector<std::string> words;
};

inline bool ProgramBelow(const Process& p, const std::vector<std::string>& folders) {
    return IsBelow(p.exe, folders);
}

inline bool WorksBelow(const Process& p, const std::vector<std::string>& folders) {
    return IsBelow(p.cwd, folders);
}

// The kernel keeps the first 15 bytes of the file name the program was started through.
inline bool StartedThroughLinkBelow(const Process& p, const std::vector<std::string>& folders) {
    if (p.words.empty() || !IsBelow(p.words.front(), folders))
        return false;
    std::string comm = ReadProcFile(p.proc / "comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return !comm.empty() && fs::path(p.words.front()).filename().string().substr(0, 15) == comm;
}

// The script is a shell's first word after its options.
inline bool ShellScriptBelow(const Process& p, const std::vector<std::string>& folders) {
    const auto& shells = Shells();
    if (p.words.size() < 2 || std::find(shells.begin(), shells.end(), p.exe) == shells.end())
        return false;
    const auto script = std::find_if(p.words.begin() + 1, p.words.end(),
                                     [](const std::string& w) { return w.rfind('-', 0) != 0; });
    return script != p.words.end() && IsBelow(*script, folders);
}

// A server the run handed a folder of its own works there.
inline bool ServerInItsOwnFolderBelow(const Process& p, const std::vector<std::string>& folders) {
    struct stat folder {};
    return WorksBelow(p, folders) && ::stat((p.proc / "cwd").c_str(), &folder) == 0 &&
           static_cast<long>(folder.st_uid) == p.uid;
}

using Rule = bool (*)(const Process&, const std::vector<std::string>&);
inline constexpr Rule kOwnAccountRules[] = {ProgramBelow, WorksBelow, StartedThroughLinkBelow,
                                            ShellScriptBelow};

inline constexpr Rule kOtherAccountRules[] = {ProgramBelow, StartedThroughLinkBelow,
                                              ServerInItsOwnFolderBelow};

inline bool RunsFromBelow(const Process& p, const std::vector<std::string>& folders) {
    const std::span<const Rule> rules = p.uid == static_cast<long>(::getuid())
                                            ? std::span<const Rule>(kOwnAccountRules)
                                            : std::span<const Rule>(kOtherAccountRules);
    return std::any_of(rules.begin(), rules.end(), [&](Rule rule) { return rule(p, folders); });
}

} // namespace below

// The processes, not this one, that run from below folder (the rule above), in /proc's order.
// Throws std::invalid_argument for an empty folder or the root.
inline std::vector<pid_t> ProcessesBelow(const std::filesystem::path& folder) {
    const std::vector<std::string> folders = below::FolderNames(folder);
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
        const below::Process process{it->path(), below::RealUid(it->path()),
                                     LinkTarget(it->path() / "exe"), LinkTarget(it->path() / "cwd"),
                                     CommandWords(it->path())};
        if (process.uid >= 0 && below::RunsFromBelow(process, folders))
            found.push_back(pid);
    }
    return found;
}

} // namespace lokmar::test
