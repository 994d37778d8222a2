#pragma once

// A folder laid out like /proc with the processes a test describes, for the process list and
// the service lookup.

#include "support/TempFolder.h"

#include <filesystem>
#include <string>

namespace lokmar::test {

class FakeProc {
public:
    struct Process {
        int pid;
        std::string exe; // "" for none (kernel thread, or not readable)
        std::string cmdline;
        int ppid = 1;
        unsigned uid = 0;
        unsigned long long start = 100;
        char state = 'S';
    };
    void add(const Process& p) {
        namespace fs = std::filesystem;
        const std::string dir = std::to_string(p.pid);
        folder_.write(dir + "/status", "Name:\tx\nState:\t" + std::string(1, p.state) +
                                           " (x)\nPPid:\t" + std::to_string(p.ppid) + "\nUid:\t" +
                                           std::to_string(p.uid) + "\t0\t0\t0\n");
        folder_.write(dir + "/stat", std::to_string(p.pid) + " (a) b)) " + std::string(1, p.state) +
                                         " " + std::to_string(p.ppid) +
                                         " 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                         std::to_string(p.start) + " 1 1\n");
        folder_.write(dir + "/cmdline", p.cmdline);
        if (!p.exe.empty())
            fs::create_symlink(p.exe, folder_ / dir / "exe");
    }
    const std::filesystem::path& root() const { return folder_.path(); }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
};

} // namespace lokmar::test
