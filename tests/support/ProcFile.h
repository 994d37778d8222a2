#pragma once

// Reading another process's /proc files while that process may end at any moment.
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

namespace lokmar::test {

// The file's text; empty when the process ended meanwhile. Once it has gone, the kernel fails
// a read of its already opened file (ESRCH), which a stream reports by throwing.
inline std::string ReadProcFile(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

} // namespace lokmar::test
