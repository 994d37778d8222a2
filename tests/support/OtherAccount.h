#pragma once

// Another local account, for tests of what the program's files let other accounts do: nobody,
// reached by a forked child that drops root's rights (the tests run as root in CI). Between the
// fork and the end of the child only system calls run, so a test with threads may use it too.

#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lokmar::test {

struct OtherAccount {
    uid_t uid = 0;
    gid_t gid = 0;
};

// An account other than this process's and than besides (the web server's workers, say), when
// this process may act as it (it runs as root): nobody, or else an id no account is named for.
inline std::optional<OtherAccount> AnotherLocalAccount(std::optional<uid_t> besides = {}) {
    if (::geteuid() != 0)
        return std::nullopt;
    if (const passwd* nobody = ::getpwnam("nobody"); nobody && nobody->pw_uid != besides)
        return OtherAccount{nobody->pw_uid, nobody->pw_gid};
    for (uid_t id = 4000; id < 5000; ++id) {
        if (id != besides && !::getpwuid(id) && !::getgrgid(id))
            return OtherAccount{id, id};
    }
    return std::nullopt;
}

// In a forked child: becomes account (no supplementary groups); false when it cannot.
inline bool BecomeInChild(const OtherAccount& account) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(account.gid) == 0 &&
           ::setuid(account.uid) == 0 && ::geteuid() == account.uid;
}

// Whether account can read a byte of the file (an empty file: open it for reading); nothing
// when the child could not become account, so a test never mistakes that for a refusal.
inline std::optional<bool> ReadableAs(const OtherAccount& account, const std::string& path) {
    const char* file = path.c_str();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeInChild(account))
            ::_exit(2);
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(1);
        char byte = 0;
        ::_exit(::read(fd, &byte, 1) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

} // namespace lokmar::test
