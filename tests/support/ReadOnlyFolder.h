#pragma once

// A folder the program may read but not write, for as long as the object lives: a read-only
// bind mount of the folder onto itself when the tests run as root (whom file modes do not
// stop), else the folder's mode without write bits. Usable() is false where neither works.

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        const char* path = folder_.c_str();
        if (::geteuid() == 0) {
            if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0)
                return;
            mounted_ = true;
            usable_ =
                ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            return;
        }
        struct stat info {};
        if (::stat(path, &info) != 0)
            return;
        mode_ = info.st_mode & 07777;
        usable_ = ::chmod(path, mode_ & ~0222) == 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        else if (usable_)
            ::chmod(folder_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Usable() const { return usable_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool usable_ = false;
    mode_t mode_ = 0;
};

} // namespace lokmar::test
