#pragma once

// Another process holding the lock of an INI file ("<file>.lock", flock), as the backup engine
// or the starter does while it rewrites the file: held from construction until Release(), or
// until the holder's own time is up, whichever comes first.

#include "core/LockedIni.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lokmar::test {

class ForeignIniLock {
public:
    ForeignIniLock(const std::string& iniPath, std::chrono::milliseconds ownLimit) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("no pipe for the lock holder");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(IniFileLock::LockPathOf(iniPath).c_str(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(2);
            char held = 1;
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(2);
            pollfd told{release[0], POLLIN, 0};
            ::_exit(::poll(&told, 1, static_cast<int>(ownLimit.count())) == 1 ? 0 : 3);
        }
        ::close(ready[1]);
        // The read end stays open here too, so a release after the holder's own end raises no
        // SIGPIPE.
        releaseReadFd_ = release[0];
        releaseFd_ = release[1];
        char held = 0;
        const bool holding = pid_ > 0 && ::read(ready[0], &held, 1) == 1;
        ::close(ready[0]);
        if (!holding)
            throw std::runtime_error("the lock holder did not take " + iniPath + ".lock");
    }
    ~ForeignIniLock() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {releaseFd_, releaseReadFd_})
            if (fd >= 0)
                ::close(fd);
    }
    ForeignIniLock(const ForeignIniLock&) = delete;
    ForeignIniLock& operator=(const ForeignIniLock&) = delete;

    // Lets go of the lock and waits until the holder has ended. True when it still held the
    // lock until told; false when its own time had run out before.
    bool Release() {
        char go = 1;
        [[maybe_unused]] const auto sent = ::write(releaseFd_, &go, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    int releaseReadFd_ = -1;
};

} // namespace lokmar::test
