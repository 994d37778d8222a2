#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace lokmar {

// How starting a detached program went: the id of the started program, or the reason
// (errno) it could not start.
struct DetachedStart {
    pid_t pid = -1;
    int error = 0;
    bool started() const { return pid > 0 && error == 0; }
};

// Starts program with arguments (argv[0] is the program itself) as a process of its own: no
// shell, a session of its own, not awaited, and not our child (an intermediate process that
// ends at once hands it to init), so it never lingers as a zombie of ours and outlives us.
// A program that cannot be executed is reported here, not silently lost.
DetachedStart StartDetachedProcess(const std::string& program,
                                   const std::vector<std::string>& arguments);

} // namespace lokmar
