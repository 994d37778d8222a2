#include "web/BackupHandOver.h"

#include "core/FileHelpers.h"
#include "core/Ini.h"
#include "core/LockedIni.h"
#include "web/RequestText.h"

#include <algorithm>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace lokmar {

namespace fs = std::filesystem;

BackupEngineProcess::~BackupEngineProcess() {
    // The engine goes on with its work; only its exit status is no longer collected here.
    Running();
}

bool BackupEngineProcess::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        return true;
    }
    pid_ = 0;
    return false;
}

bool BackupEngineProcess::Start() {
    if (Running()) {
        return true;
    }
    std::string program = program_;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    pid_ = pid;
    return true;
}

BackupHandOver::BackupHandOver(std::string settingIniPath, BackupEngine& engine,
                               std::vector<std::string> restoreFolders)
    : settingIniPath_(std::move(settingIniPath)), engine_(engine),
      restoreFolders_(std::move(restoreFolders)) {}

std::string BackupHandOver::Stage(const char* section) const {
    return ReadIniText(section, "Stage", settingIniPath_);
}

std::string BackupHandOver::File(const char* section) const {
    return ReadIniText(section, "File", settingIniPath_);
}

bool BackupHandOver::Ask(const char* section, const std::string& file) {
    LockedIniFile hand(settingIniPath_, TryLockOnce{});
    // The file first: the engine acts on Stage, and must never find a stale File beside it.
    const bool asked =
        hand.WriteValue(section, "File", file) == 1 && hand.WriteValue(section, "Stage", "1") == 1;
    if (asked) {
        // The engine serves this request before any close; the request's own end asks again.
        closeDue_ = false;
    }
    return asked;
}

void BackupHandOver::AskToClose() {
    closeDue_ = true;
    WriteDueClose();
}

void BackupHandOver::WriteDueClose() {
    if (!closeDue_) {
        return;
    }
    LockedIniFile hand(settingIniPath_, TryLockOnce{});
    if (hand.busy()) {
        return;
    }
    // The engine also closes after an idle while: a close that cannot be written (logged where
    // it failed) only keeps it running that much longer, so it is not tried again.
    [[maybe_unused]] const int asked = hand.WriteValue("General", "Close", "1");
    closeDue_ = false;
}

bool BackupHandOver::StartEngine() {
    return engine_.Running() || engine_.Start();
}

std::optional<std::string> BackupHandOver::RestoreFile(const std::string& requested) const {
    // A bare file name, or a full path whose only separators are "/" and which never steps up.
    std::string withoutSeparators = requested;
    std::replace(withoutSeparators.begin(), withoutSeparators.end(), '/', '_');
    const bool bareName = withoutSeparators == requested;
    if (GetFileNameFromPath(requested).empty() || !IsSafeNameText(withoutSeparators)) {
        return std::nullopt;
    }
    for (const std::string& folder : restoreFolders_) {
        std::error_code error;
        const fs::path allowed = fs::weakly_canonical(folder, error);
        if (error || folder.empty()) {
            continue;
        }
        const fs::path candidate = bareName ? fs::path(folder) / requested : fs::path(requested);
        const fs::path real = fs::weakly_canonical(candidate, error);
        if (!error && real.parent_path() == allowed && fs::is_regular_file(real, error)) {
            return real.string();
        }
    }
    return std::nullopt;
}

} // namespace lokmar
