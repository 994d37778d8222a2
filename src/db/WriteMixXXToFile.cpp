/*
 * Turns byte-text into raw bytes and writes them to a file with POSIX calls.
 */
#include "db/WriteMixXXToFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/ByteText.h"
#include "platform/UniqueFd.h"

namespace lokmar {

std::int32_t WriteMixXXToFile(const std::string& text, const std::string& path) {
    const std::string line = CMixXXtoString(text) + "\r\n";
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) {
        return 0;
    }
    std::size_t written = 0;
    // A write may take fewer bytes than asked, so the loop resumes at the first unwritten one.
    while (written < line.size()) {
        const ssize_t n = ::write(file.get(), line.data() + written, line.size() - written);
        if (n <= 0) {
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    // Leaves out the CR LF: 5 converted bytes put 7 in the file and return 5.
    return static_cast<std::int32_t>(line.size() - 2);
}

} // namespace lokmar
