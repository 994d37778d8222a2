#include "core/PrivateFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {
namespace {

constexpr unsigned kOthersRights = 077;

bool IsHourlyLog(const std::string& name) {
    for (const std::string suffix : kPrivateLogSuffixes) {
        if (name.size() == 10 + suffix.size() && name.ends_with(suffix) &&
            name.find_first_not_of("0123456789") == 10)
            return true;
    }
    return false;
}

// Narrows the open file or folder; true when it had rights for others.
bool NarrowOpen(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || (status.st_mode & kOthersRights) == 0)
        return false;
    return ::fchmod(fd, status.st_mode & 0700) == 0;
}

} // namespace

UniqueFd OpenPrivateForAppend(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         kPrivateFileMode));
    if (file)
        NarrowOpen(file.get());
    return file;
}

void MakePrivateFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    if (!path.has_filename())
        path = path.parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    ::mkdir(path.c_str(), kPrivateFolderMode);
}

bool NarrowToOwner(const std::string& path) {
    // O_PATH does not allow fchmod; a folder or file we may not read stays as it is.
    const UniqueFd entry(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return entry && NarrowOpen(entry.get());
}

std::vector<std::string> NarrowPrivatePlaces(const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> narrowed;
    const auto narrow = [&](const std::string& path) {
        if (NarrowToOwner(path))
            narrowed.push_back(path);
    };
    for (const PrivatePlace& place : kPrivatePlaces) {
        std::string path = programFolder + "/" + place.path;
        if (path.ends_with('/'))
            path.pop_back(); // a trailing "/" would follow a link put in the folder's place
        narrow(path);
    }
    std::error_code error;
    for (fs::directory_iterator it(programFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (IsHourlyLog(it->path().filename().string()))
            narrow(it->path().string());
    }
    return narrowed;
}

bool MakeReachByNameFolder(const std::string& folder, const std::optional<Account>& reader) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A cache folder linked to another disk (dumps are large) is followed, as the server does.
    const UniqueFd entry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!entry)
        return false;
    const bool shared = reader && reader->uid != ::geteuid();
    if (shared && ::fchown(entry.get(), static_cast<uid_t>(-1), reader->gid) != 0)
        return false;
    if (::fchmod(entry.get(), shared ? 0710 : kPrivateFolderMode) != 0) {
        // A folder of another account's keeps its mode: enough when nobody else may list it.
    }
    struct stat status {};
    return ::fstat(entry.get(), &status) == 0 && (status.st_mode & 0007) == 0;
}

} // namespace lokmar
