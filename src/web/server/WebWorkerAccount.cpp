/*
 * Picks the user and group for the web server's workers from the effective user, then the program
 * folder's owner, then the shared accounts.
 */
#include "web/server/WebWorkerAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {

std::optional<Account> WebWorkerAccount(const std::string& programFolder) {
    if (::geteuid() != 0)
        return std::nullopt;
    // stat follows a symbolic link, so the target's owner counts.
    struct stat folder {};
    if (::stat(programFolder.c_str(), &folder) != 0)
        return std::nullopt;
    if (folder.st_uid != 0)
        return Account{folder.st_uid, folder.st_gid};
    for (const char* name : kSharedWorkerAccounts) {
        if (const passwd* account = ::getpwnam(name))
            return Account{account->pw_uid, account->pw_gid};
    }
    return std::nullopt;
}

} // namespace lokmar
