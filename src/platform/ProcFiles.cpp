/*
 * Reads process details through plain files and links, turning failures into empty or partial
 * results instead of error reports.
 */
#include "platform/ProcFiles.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace lokmar {

namespace fs = std::filesystem;

// Plain read(2): a /proc file of a process that ends while it is read fails with ESRCH, which a
// stream buffer would turn into an exception.
std::string ReadSmallFile(const fs::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string content;
    if (!fd)
        return content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both return what was gathered, so the caller cannot tell a
        // partial result from a whole one.
        if (got <= 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string LinkTarget(const fs::path& link) {
    std::error_code error;
    std::string target = fs::read_symlink(link, error).string();
    if (error)
        return {};
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted))
        target.resize(target.size() - kDeleted.size());
    return target;
}

std::vector<std::string> CommandWords(const fs::path& processFolder) {
    const std::string cmdline = ReadSmallFile(processFolder / "cmdline");
    std::vector<std::string> words;
    for (std::size_t begin = 0; begin < cmdline.size();) {
        // The min handles a last word without a closing NUL, where find gives npos. For "ls\0-l\0"
        // the words start at 0 and 3, then begin reaches 6 and the loop ends without an extra
        // empty word. Two NULs in a row do yield an empty word, which keeps empty arguments in
        // place.
        const std::size_t end = std::min(cmdline.find('\0', begin), cmdline.size());
        words.push_back(cmdline.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

} // namespace lokmar
