#include "app/startup/InstanceLock.h"

#include "core/ErrorTrap.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace lokmar {

namespace {

// FNV-1a: the same folder gives the same key in every build and every run.
std::string FolderKey(const std::string& folder) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored).string();
}

} // namespace

std::vector<std::string> InstanceLockPaths(const std::string& programFolder) {
    std::error_code ignored;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(programFolder, ignored);
    const std::string folder = canonical.empty() ? programFolder : canonical.string();
    return {programFolder + "/temp/" + kInstanceLockFileName,
            RuntimeFolder() + "/LokmarUtilities-" + FolderKey(folder) + ".lock"};
}

InstanceLock::InstanceLock(const std::vector<std::string>& lockPaths) {
    for (const std::string& lockPath : lockPaths) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(lockPath).parent_path(), ignored);
        // Read access is enough for a lock, so a lock file another user made still works; a
        // link planted in a shared temp folder is not followed.
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            TrapError("FormScreenSizeSelection", "InstanceLockError",
                      lockPath + ": " + std::strerror(errno));
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            anotherRuns_ = anotherRuns_ || errno == EWOULDBLOCK;
            ::close(fd);
            continue;
        }
        fds_.push_back(fd);
    }
}

InstanceLock::~InstanceLock() {
    for (const int fd : fds_)
        ::close(fd);
}

} // namespace lokmar
