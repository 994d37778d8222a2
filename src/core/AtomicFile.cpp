#include "core/AtomicFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {
namespace {

// Closes the descriptor and removes the temporary file unless it was committed.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, mode_t mode) {
        static std::atomic<unsigned> sequence{0};
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = target.parent_path() /
                    ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                     std::to_string(sequence++));
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (created_ && !committed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }

    bool CommitAs(const std::filesystem::path& target) {
        const int fd = fd_;
        fd_ = -1;
        if (::fdatasync(fd) != 0 || ::close(fd) != 0) {
            return false;
        }
        committed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return committed_;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool created_ = false; // only a file of our own is ever removed
    bool committed_ = false;
};

} // namespace

bool WriteAllBytes(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return std::move(content).str();
}

BoundedRead ReadFileUpTo(const std::string& path, std::size_t maxBytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string content;
    std::array<char, 65536> chunk{};
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        if (content.size() + got > maxBytes) {
            return {std::nullopt, true};
        }
        content.append(chunk.data(), got);
    }
    if (file.bad()) {
        return {};
    }
    return {std::move(content), false};
}

namespace {

bool Replace(const std::string& path, std::string_view content, const FileAccess* forced) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target(path);
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            return false;
        }
    }
    if (target.filename().empty()) {
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(folder, error)) {
        return false;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                   ::access(target.c_str(), W_OK) != 0)) {
        return false; // a read-only file stays as it is, even for root
    }
    // The content is the owner's alone until the file has the mode it is to have: an existing
    // file's (which may hold a secret), the caller's, or for a new file 0666 before the umask,
    // as any new file of the program gets.
    TemporaryFile temporary(folder / target.filename(), exists || forced ? 0600 : 0666);
    if (temporary.fd() < 0) {
        return false;
    }
    if (forced) {
        // The umask must not widen or narrow a secret's mode; the owner before any byte.
        if (::fchmod(temporary.fd(), forced->mode & 07777) != 0 ||
            ((forced->uid || forced->gid) &&
             ::fchown(temporary.fd(), forced->uid ? *forced->uid : static_cast<uid_t>(-1),
                      forced->gid ? *forced->gid : static_cast<gid_t>(-1)) != 0)) {
            return false;
        }
    }
    if (!WriteAllBytes(temporary.fd(), content)) {
        return false;
    }
    if (exists && !forced) {
        ::fchmod(temporary.fd(), existing.st_mode & 07777);
        if (::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0) {
            // Only root may give the file back to its owner; the content matters more.
        }
    }
    return temporary.CommitAs(folder / target.filename());
}

} // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           std::optional<unsigned> mode) {
    if (!mode) {
        return Replace(path, content, nullptr);
    }
    const FileAccess access{*mode, std::nullopt, std::nullopt};
    return Replace(path, content, &access);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           const FileAccess& access) {
    return Replace(path, content, &access);
}

} // namespace lokmar
