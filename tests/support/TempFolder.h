#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace lokmar::test {

// The bytes of a file, "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
// Tests run in parallel, so every test takes its own.
class TempFolder {
public:
    // below: the folder to make it in (another file system, say).
    explicit TempFolder(
        const std::filesystem::path& below = std::filesystem::temp_directory_path()) {
        std::string pattern = (below / "lokmar-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // Tests that take rights away from the folder must not leave it behind.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }

    // Writes a file below the folder, making the folders on its way.
    void write(const std::string& relative, const std::string& content) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        WriteFile(target, content);
    }
    std::string read(const std::string& relative) const { return ReadFile(path_ / relative); }

private:
    std::filesystem::path path_;
};

} // namespace lokmar::test
