#pragma once

// Another local account, for tests of what the program's files let other accounts do: nobody,
// reached by a forked child that drops root's rights (the tests run as root in CI). Between the
// fork and the end of the child only system calls run, so a test with threads may use it too.

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// An id no account or group is named for, as a local account the program has never heard of;
// only when this process may act as it (it runs as root).
inline std::optional<OtherAccount> UnusedLocalAccount() {
    if (::geteuid() != 0)
        return std::nullopt;
    for (uid_t id = 4000; id < 5000; ++id) {
        if (!::getpwuid(id) && !::getgrgid(id))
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

// Whether account can list the folder (open it for reading); nothing when the child could not
// become account.
inline std::optional<bool> ListableAs(const OtherAccount& account, const std::string& folder) {
    const char* path = folder.c_str();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeInChild(account))
            ::_exit(2);
        ::_exit(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// The files below folder that hold text, as account finds them with grep (which walks what
// that account may list and reads what it may read); nothing when grep could not run as it.
inline std::optional<std::vector<std::string>>
FilesHoldingAs(const OtherAccount& account, const std::string& folder, const std::string& text) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const char* argv[] = {"grep", "-rlsF", "--", text.c_str(), folder.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeInChild(account) || ::dup2(out[1], 1) < 0)
            ::_exit(126);
        ::execv("/usr/bin/grep", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string listed;
    char chunk[4096];
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0)
            listed.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // grep: 0 found, 1 nothing found, 2 some file could not be read (as expected here).
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 2)
        return std::nullopt;
    std::vector<std::string> files;
    for (std::size_t start = 0, end; start < listed.size(); start = end + 1) {
        end = listed.find('\n', start);
        if (end == std::string::npos)
            end = listed.size();
        if (end > start)
            files.push_back(listed.substr(start, end - start));
    }
    return files;
}

} // namespace lokmar::test
