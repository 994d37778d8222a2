#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lokmar {

// One running process as the process list sees it. ExeFolder + ExeName is the full path of its
// executable (empty when it cannot be read: kernel threads, or another user's process when we
// are not privileged).
struct ProcessEntry {
    std::string ExeName;   // file name of the executable
    std::string ExeFolder; // its folder, with the trailing "/"
    std::int32_t ProcessId = -1;
    std::string RunState; // "1" running, "0" not, "" before the first check (monitored programs)

    // What the service lookup and the identity check need besides the path.
    std::string Argv0;                  // first word of the command line, as the program set it
    std::vector<std::string> Arguments; // the words after it; empty for kernel threads too
    char State = '?';                   // R, S, D, T (stopped), Z (zombie)...; '?' unknown
    std::int32_t ParentId = 0;          // 0 when unknown
    std::uint32_t Uid = kUnknownUid;    // real user id
    std::uint64_t StartTime = 0;        // start time in clock ticks since boot (0 when unknown)

    static constexpr std::uint32_t kUnknownUid = UINT32_MAX;

    std::string Path() const { return ExeFolder + ExeName; }
    bool HasExecutable() const { return !ExeName.empty(); }
};

} // namespace lokmar
