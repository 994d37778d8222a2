/*
 * Runs its tests from the outside in: the path, the kind of file, opening, reading and at last the
 * content. The first one that fails supplies the text, and nullopt means that all passed.
 */
#include "app/startup/SettingsFileCheck.h"

#include "core/IniFormat.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace lokmar {

namespace {

// Stops at the first matching section line; an empty file has no lines and so gives false.
bool HasApplicationSection(const std::string& content) {
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto name = ini::SectionName(line); name && ini::SameName(*name, "Application"))
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string> SettingsFileProblem(const std::string& settingIniPath) {
    const std::string file = "The settings file " + settingIniPath;
    struct stat info {};
    if (::stat(settingIniPath.c_str(), &info) != 0) {
        // Only a missing file gets the advice to copy one; other failures, such as a folder that
        // may not be searched, carry the system's reason.
        if (errno == ENOENT)
            return file + " is missing. Copy the shipped Setting.ini into the program folder.";
        return file + " cannot be read: " + std::strerror(errno) + ".";
    }
    // stat follows links, so a link to a regular file passes. A named pipe is turned away here,
    // before an open that could block on it.
    if (!S_ISREG(info.st_mode))
        return file + " cannot be read: it is not a file.";
    std::ifstream in(settingIniPath, std::ios::binary);
    if (!in)
        return file + " cannot be read: " + std::strerror(errno) + ".";
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    if (in.bad())
        return file + " cannot be read: " + std::strerror(errno) + ".";
    if (!HasApplicationSection(content))
        return file + " is not a settings file: it has no [Application] section. "
                      "Copy the shipped Setting.ini into the program folder.";
    return std::nullopt;
}

} // namespace lokmar
