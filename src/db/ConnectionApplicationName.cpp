/*
 * Builds the application name for a program folder and keeps the one name the whole process
 * shares. That name sits behind a mutex and is handed out as a copy, so threads may set and read
 * it at any time; it is empty until first set.
 */
#include "db/ConnectionApplicationName.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace lokmar {

namespace {

std::mutex& nameMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& usedName() {
    static std::string name;
    return name;
}

// FNV-1a: stable across runs and builds, which is all two names need.
std::uint32_t FolderHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char byte : text) {
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

std::string PrintableAscii(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test,
        // otherwise by the second. One byte becomes one "?", so the length stays the same.
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return shown;
}

} // namespace

std::string ProgramApplicationName(std::string_view programFolder) {
    const std::string prefix(kProgramApplicationNamePrefix);
    const std::string shown = PrintableAscii(programFolder);
    if (shown == programFolder && prefix.size() + shown.size() <= kApplicationNameLimit) {
        return prefix + shown;
    }
    char hash[16];
    std::snprintf(hash, sizeof hash, " #%08x", static_cast<unsigned>(FolderHash(programFolder)));
    const std::string cut = "...";
    // 63 - 16 - 3 - 2 - 8 leaves 34 characters of the folder, so a cut name fills the limit
    // exactly.
    const std::size_t room =
        kApplicationNameLimit - prefix.size() - cut.size() - (sizeof " #" - 1) - 8;
    const std::string tail = shown.size() > room ? shown.substr(shown.size() - room) : shown;
    return prefix + (shown.size() > room ? cut : "") + tail + hash;
}

void UseConnectionApplicationName(std::string name) {
    const std::lock_guard lock(nameMutex());
    usedName() = std::move(name);
}

std::string ConnectionApplicationName() {
    const std::lock_guard lock(nameMutex());
    return usedName();
}

} // namespace lokmar
