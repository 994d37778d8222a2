#include "platform/DetachedProcess.h"

#include "platform/ExecWords.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lokmar {
namespace {

// What the intermediate and the started process tell the caller through the pipe.
struct Report {
    char kind; // 'p' pid of the started program, 'e' errno of the failed start
    int value;
};

void Send(int fd, char kind, int value) {
    const Report report{kind, value};
    // One write below PIPE_BUF is atomic; nothing more can be done about a failure here.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &report, sizeof report);
}

// Runs in the forked intermediate: only async-signal-safe calls from here on.
[[noreturn]] void RunIntermediate(int reportFd, const char* program, char* const argv[]) {
    ::setsid();
    const pid_t child = ::fork();
    if (child < 0) {
        Send(reportFd, 'e', errno);
        ::_exit(1);
    }
    if (child == 0) {
        ::execve(program, argv, environ);
        Send(reportFd, 'e', errno);
        ::_exit(127);
    }
    Send(reportFd, 'p', child);
    ::_exit(0);
}

} // namespace

DetachedStart StartDetachedProcess(const std::string& program,
                                   const std::vector<std::string>& arguments) {
    // Everything the children need is built before the fork: they may not allocate.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ExecWords(words);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {-1, errno};
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);

    const pid_t intermediate = ::fork();
    if (intermediate < 0)
        return {-1, errno};
    if (intermediate == 0)
        RunIntermediate(writeEnd.get(), program.c_str(), argv.data());

    writeEnd.reset();
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes once the started program has executed (close-on-exec) or failed.
    DetachedStart result;
    Report report{};
    for (;;) {
        const ssize_t got = ::read(readEnd.get(), &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof report))
            break;
        if (report.kind == 'p')
            result.pid = report.value;
        else
            result.error = report.value;
    }
    if (result.error != 0)
        result.pid = -1;
    else if (result.pid <= 0)
        result.error = ECHILD;
    return result;
}

} // namespace lokmar
