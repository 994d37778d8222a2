#pragma once

#include "core/AppSettings.h"
#include "db/DatabaseJob.h"
#include "link/engine/ProgramWords.h"
#include "web/BackupHandOver.h"
#include "web/server/WebWorkerAccount.h"

#include <functional>
#include <optional>
#include <string>

namespace lokmar {

// What the worker form's housekeeping works with besides the shared words and the settings.
struct HousekeepingParts {
    BackupHandOver& backup;
    std::string webCacheFolder; // where a finished backup is handed to the web application
    // The web server's workers when they run under another account than the program (the
    // program runs as root): a finished backup is given to them, as Model.ini is.
    std::optional<Account> webReader;
    std::string cacheIniPath;   // temp/cache.ini
    std::string restartIniPath; // Restart/Restart.ini
    // Where tbconnection_status is written: the window never waits for the database.
    DatabaseJobRunner database;
    std::function<int()> serialPortNumber; // of the main window's serial control
    // Answers a request row (transaction_id, text).
    std::function<void(const std::string&, const std::string&)> answer;
    std::function<bool(const std::string&)> openBrowser;
    // Shuts the program down asking for a restart (RestartRequested, ShutDwonApplication).
    std::function<void()> restart;
    // A trapped failure: (tag, message).
    std::function<void(const std::string&, const std::string&)> logError;
};

// Timer4 of FormCheckHandle, every ten seconds: completes backups and restores the web
// application asked for, keeps tbconnection_status for it, opens the web manager when a second
// start asked for it (manager identity), and shuts the program down for a restart when another
// program sets RestartFlag (both identities).
class Housekeeping {
public:
    Housekeeping(LinkWords& words, AppSettings& settings, HousekeepingParts parts);

    // One tick. False: the timer must stop (the form closes, or the program shuts down for a
    // restart, after which nothing of the form may be touched).
    bool Timer4_Timer(bool closing);

    void CheckUpdateStatus();
    void DoSetBackupStageRefresh();
    void DoSetRestoreStageRefresh();

private:
    std::optional<std::string> finishedJob(const char* section, std::int16_t& flag,
                                           const WebRequestInHand& request);
    std::string backupAnswer(const std::string& file);
    void writeStatus(const std::string& status);
    void updateStatus(const DatabaseJob& job);
    void openBrowserWhenAsked();
    void trapped(const char* tag, const std::function<void()>& work);

    LinkWords& words_;
    AppSettings& settings_;
    HousekeepingParts parts_;
    // The browser was opened for an OpenBrowserNow "1" that could not be reset yet.
    bool browserAskServed_ = false;
};

} // namespace lokmar
