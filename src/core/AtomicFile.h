#pragma once

// Whole-file reads and atomic replacement: other programs read our INI and configuration files
// while we run, so a file is never seen half written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// Writes all of bytes to the descriptor, resuming after interruptions; false on failure.
bool WriteAllBytes(int fd, std::string_view bytes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// A file read that stops after maxBytes: content holds the whole file when it is no longer,
// nothing when it cannot be read or is longer (tooLarge), so a file chosen by mistake (a disk
// image, a log of gigabytes) is refused without being held in memory.
struct BoundedRead {
    std::optional<std::string> content;
    bool tooLarge = false;
};
BoundedRead ReadFileUpTo(const std::string& path, std::size_t maxBytes);

// Replaces the file at path (following a symbolic link) with content through a temporary file
// in the same folder and a rename, keeping the old file's mode and owner. False, and nothing
// changed, when the folder is missing or the existing file is not writable. With a mode, the
// file gets exactly that mode (0600 for a file only its owner may read).
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           std::optional<unsigned> mode = std::nullopt);

// The mode and owner a file is to have whatever the old one had (a file holding a secret).
struct FileAccess {
    unsigned mode = 0600;
    std::optional<unsigned> uid; // unchanged (the writer's) when empty
    std::optional<unsigned> gid;
};

// The same with an owner too: the new file has mode and owner from its first byte on; false,
// and nothing changed, also when the owner cannot be set.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           const FileAccess& access);

} // namespace lokmar
