/*
 * Builds a process list entry for the tests from a command line, so that folder, name and argv0
 * agree with each other.
 */
#pragma once

#include "platform/PathSplit.h"
#include "platform/ProcessEntry.h"

#include <string>
#include <vector>

namespace lokmar::test {

// A running process as the process list reports it.
inline ProcessEntry RunningProcess(std::int32_t pid, std::int32_t parent, std::uint32_t uid,
                                   char state, std::string argv0,
                                   std::vector<std::string> arguments = {}) {
    ProcessEntry p;
    p.ProcessId = pid;
    p.ParentId = parent;
    p.Uid = uid;
    p.State = state;
    // Part 0 is the folder and part 1 the name; both must be taken before argv0 is moved away
    // below.
    p.ExeFolder = SplitAtLast(argv0, "/", 0);
    p.ExeName = SplitAtLast(argv0, "/", 1);
    p.Argv0 = std::move(argv0);
    p.Arguments = std::move(arguments);
    return p;
}

} // namespace lokmar::test
