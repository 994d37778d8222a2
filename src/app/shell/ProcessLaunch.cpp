#include "app/shell/ProcessLaunch.h"

#include "core/ErrorTrap.h"

#include <cstring>
#include <spawn.h>

extern char** environ;

namespace lokmar {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // A session of its own, so that the end of this program (or of its terminal) does not
    // take the started program down with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        TrapError("FormCommunication", "StartDetachedError",
                  program + ": " + std::strerror(failed));
        return false;
    }
    return true;
}

} // namespace lokmar
