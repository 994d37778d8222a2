/*
 * Moves, trashes, tests, reads and writes files, and cuts paths at their last slash. The two
 * moving functions try a plain rename first and fall back to copying when source and target lie on
 * different file systems; one refuses an existing target, the other replaces it. File system calls
 * take an error_code, so a refused operation shows up as a result or is ignored instead of being
 * thrown.
 */
#include "core/FileHelpers.h"

#include "core/AtomicFile.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// Copies source to target and removes source; on any failure removes the partial copy.
void CopyThenRemove(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // Links are copied as links, so a folder holding some does not pull in what they point to.
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fs::remove_all(target, error);
        return;
    }
    // Reached after a complete copy; until then the source is the one full version.
    fs::remove_all(source, error);
}

} // namespace

void DeleteFiles(const std::string& path1, const std::string& path2, const std::string& path3) {
    for (const std::string* path : {&path1, &path2, &path3}) {
        if (path->empty()) {
            return;
        }
        QFile::moveToTrash(QString::fromLocal8Bit(path->data(), static_cast<int>(path->size())));
    }
}

void MoveFileOrFolder(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from(source);
    // symlink_status looks at the link itself, so a link whose target is gone can still be moved.
    if (source.empty() || destination.empty() || !fs::exists(fs::symlink_status(from, error))) {
        return;
    }
    fs::path to(destination);
    if (fs::is_directory(to, error)) {
        // Moving "/a/x.ini" to an existing folder "/b" makes the target "/b/x.ini", and the check
        // below then applies to that name.
        to /= from.filename();
    }
    if (fs::exists(fs::symlink_status(to, error))) {
        return; // never replace what is there
    }
    fs::rename(from, to, error);
    // A rename cannot cross file systems. Other errors end the move here with the source in place.
    if (error == std::errc::cross_device_link) {
        CopyThenRemove(from, to);
    }
}

bool ReplaceFileByMove(const std::string& source, const std::string& target) {
    std::error_code error;
    fs::rename(source, target, error);
    if (error != std::errc::cross_device_link) {
        return !error;
    }
    // The copy lies in the target's folder, and so on its file system, which lets the last step be
    // a single rename. mkostemp creates the file and writes its unique name over the X's.
    std::string temporary = target + ".XXXXXX";
    const UniqueFd copy(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!copy) {
        return false;
    }
    // Overwriting must be allowed because mkostemp has already created the file. The fsync comes
    // before the rename, so the target's name does not point to content that is not yet on disk.
    const bool copied =
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error) &&
        ::fsync(copy.get()) == 0;
    if (copied) {
        fs::rename(temporary, target, error);
    }
    if (!copied || error) {
        fs::remove(temporary, error);
        return false;
    }
    // The target is already replaced, so a source that cannot be removed still counts as success.
    fs::remove(source, error);
    return true;
}

void MakeDirPath(const std::string& path) {
    const auto lastSlash = path.rfind('/');
    // No slash means no folder to create, and a single leading one means the root, which exists.
    if (lastSlash == std::string::npos || lastSlash == 0) {
        return;
    }
    std::error_code ignored;
    fs::create_directories(path.substr(0, lastSlash), ignored);
}

bool FileExists(const std::string& path, bool orFolder) {
    std::error_code error;
    // status follows links, so a link whose target is gone counts as missing.
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return false;
    }
    return orFolder || !fs::is_directory(status);
}

std::string GetFileNameFromPath(const std::string& path) {
    const auto lastSlash = path.rfind('/');
    return lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
}

std::string GetFolderFromPath(const std::string& path) {
    const auto lastSlash = path.rfind('/');
    return lastSlash == std::string::npos ? std::string() : path.substr(0, lastSlash + 1);
}

std::string ReadTextFile(const std::string& path) {
    const auto content = ReadWholeFile(path);
    if (!content) {
        return {};
    }
    std::string text;
    // Leaves some room for the CRs added to lines that ended in a bare LF.
    text.reserve(content->size() + content->size() / 16);
    std::size_t start = 0;
    while (start < content->size()) {
        std::size_t end = content->find('\n', start);
        // The next line starts behind the LF, or at the end of the text when the last line has
        // none. "a\nb" gives "a\r\nb\r\n", and "a\n" gives one line with no empty one after it.
        const std::size_t next = end == std::string::npos ? content->size() : end + 1;
        if (end == std::string::npos) {
            end = content->size();
        }
        // Drops the CR of an existing CR LF so that it is not doubled; end > start keeps the
        // look-back inside the current line.
        if (end > start && (*content)[end - 1] == '\r') {
            --end;
        }
        text.append(*content, start, end - start);
        text += "\r\n";
        start = next;
    }
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    return ReplaceFileAtomically(path, text);
}

} // namespace lokmar
