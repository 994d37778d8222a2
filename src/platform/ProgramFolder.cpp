/*
 * Finds the running executable's folder through /proc/self/exe and falls back to the current
 * directory when that link cannot be read.
 */
#include "platform/ProgramFolder.h"

#include <system_error>

namespace lokmar {

std::filesystem::path executableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path(error);
    }
    return executable.parent_path();
}

} // namespace lokmar
