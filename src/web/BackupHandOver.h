#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lokmar {

// The backup engine as a process the program starts.
class BackupEngine {
public:
    virtual ~BackupEngine() = default;
    // Whether the engine this program started last still runs.
    virtual bool Running() = 0;
    // Starts the engine; false when it cannot be started.
    virtual bool Start() = 0;
};

// The engine program started without a shell and without arguments; its exit is collected, so
// Running() tells whether it is still at work.
class BackupEngineProcess final : public BackupEngine {
public:
    explicit BackupEngineProcess(std::string program) : program_(std::move(program)) {}
    ~BackupEngineProcess() override;
    bool Running() override;
    bool Start() override;

private:
    std::string program_;
    pid_t pid_ = 0;
};

// The hand-over with the backup engine through Setting.ini in the Backup folder: sections
// InstantBackup and InstantRestore with Stage ("0" idle or finished, "1" asked) and File, and
// General/Close. A missing key reads as the empty text.
//
// The engine rewrites the file too, so every rewrite holds the file's lock. The hand-over runs
// on the window's thread, which must keep the link ticking: it never waits for the lock. While
// the engine holds it, a request is not asked (the broker offers it again next tick) and a close
// stays due until WriteDueClose finds the lock free.
class BackupHandOver {
public:
    static constexpr const char* kBackup = "InstantBackup";
    static constexpr const char* kRestore = "InstantRestore";

    // restoreFolders: the only folders a restore may take its file from.
    BackupHandOver(std::string settingIniPath, BackupEngine& engine,
                   std::vector<std::string> restoreFolders);

    std::string Stage(const char* section) const;
    std::string File(const char* section) const;
    // Asks the engine for a backup or a restore of file: Stage "1" and File. False when the
    // request could not be written (the engine holds the file's lock, or the write failed):
    // nothing is asked.
    bool Ask(const char* section, const std::string& file);
    // Asks the engine to close after it has handed its result over: General/Close "1" now, or,
    // while the engine holds the file's lock, at a later WriteDueClose.
    void AskToClose();
    // Writes a close still due; every housekeeping tick calls it.
    void WriteDueClose();
    bool closeDue() const { return closeDue_; }
    // Starts the engine unless the one started last still runs. Returns whether one runs now.
    bool StartEngine();
    bool EngineRunning() { return engine_.Running(); }

    // The file a restore request names, as a full path: a regular file directly inside one of
    // the restore folders, named by its bare name or by its full path. Nothing for any other
    // text (another folder, a folder, a link leading out, "..", a control character).
    std::optional<std::string> RestoreFile(const std::string& requested) const;

    const std::string& settingIniPath() const { return settingIniPath_; }

private:
    std::string settingIniPath_;
    BackupEngine& engine_;
    std::vector<std::string> restoreFolders_;
    bool closeDue_ = false;
};

} // namespace lokmar
