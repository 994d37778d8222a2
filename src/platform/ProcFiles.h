#pragma once

// Reading a process's /proc files while that process may end at any moment.
#include <filesystem>
#include <string>
#include <vector>

namespace lokmar {

// The file's bytes, or as many as could be read; empty when the process has gone.
std::string ReadSmallFile(const std::filesystem::path& path);

// The target of one of /proc/<pid>'s links (exe, cwd); empty when it cannot be read. The kernel
// appends " (deleted)" once the target was replaced or removed, which an updated program still
// running must not hide behind, so that mark is dropped.
std::string LinkTarget(const std::filesystem::path& link);

// The NUL-separated words of /proc/<pid>/cmdline.
std::vector<std::string> CommandWords(const std::filesystem::path& processFolder);

} // namespace lokmar
