/*
 * Opens the file once and changes owner and mode through that descriptor, so both steps act on the
 * same file.
 */
#include "core/FileAccount.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {

bool GiveFileTo(const std::string& path, const Account& account) {
    // O_NOFOLLOW makes the open fail when the path's last part is a link.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return file && ::fchown(file.get(), account.uid, account.gid) == 0 &&
           ::fchmod(file.get(), 0600) == 0;
}

} // namespace lokmar
