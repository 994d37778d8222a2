#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// The backup engine's work: PostgreSQL's own pg_dump and pg_restore on the database of the
// program's connection string, asked for through the hand-over file Setting.ini beside it.
// The password reaches the tools only through a password file of mode 0600 that lives for one
// run, never on a command line or in the environment.
class BackupEngineRun {
public:
    // settingIniPath: the hand-over file; backupFolder: where dumps are written.
    BackupEngineRun(std::string settingIniPath, std::string backupFolder,
                    std::string connectionString);

    // Serves what the hand-over file asks for (a backup, then a restore). True when it did
    // something. A result that could not be written (the program held the file's lock too long)
    // is kept and written at the next step instead of running the work again.
    bool Step();
    // Whether the program asked the engine to close; the request is taken (Close back to "0").
    bool CloseAsked();

    // A custom-format dump of the database into a new file of the backup folder with a name
    // that cannot be guessed; the path, or "" when it failed. request_response, the traffic
    // with the web application, is left out: a restore must not take away the rows of the
    // requests in flight, its own among them.
    std::string Backup();
    // Restores a custom-format dump over the database in one transaction; false when the file
    // is no such dump or the restore failed (then nothing of it stays).
    bool Restore(const std::string& file);

    // How long one run of pg_dump or pg_restore may take before it is ended as failed:
    // General/ToolTimeLimit of the hand-over file in seconds, kDefaultToolTimeLimit when unset.
    // The default answers a hung run while the web application still waits for its request.
    static constexpr const char* kToolTimeLimitKey = "ToolTimeLimit";
    static constexpr std::chrono::seconds kDefaultToolTimeLimit{120};
    std::chrono::seconds ToolTimeLimit() const;

private:
    int runTool(const std::string& tool, std::vector<std::string> arguments);
    bool handBackupResult(const std::string& file);
    bool handRestoreResult(bool restored);

    std::optional<std::string> unwrittenBackup_;
    std::optional<bool> unwrittenRestore_;

    std::string settingIniPath_;
    std::string backupFolder_;
    std::string connectionString_;
};

// General/ToolTimeLimit of the hand-over file at settingIniPath: how long a database tool run
// of the web application may take (a dump, a restore, an event report).
std::chrono::seconds ToolTimeLimitOf(const std::string& settingIniPath);

// Whether a file begins as a dump of pg_dump's custom format does ("PGDMP").
bool IsCustomFormatDump(const std::string& file);

// The run loop of the engine program: serves requests until it is asked to close or has been
// idle for idleLimit. Returns the exit status.
int RunBackupEngine(BackupEngineRun& engine, std::chrono::milliseconds pollEvery,
                    std::chrono::seconds idleLimit);

} // namespace lokmar
