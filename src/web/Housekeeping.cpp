#include "web/Housekeeping.h"

#include "core/FileAccount.h"
#include "core/FileHelpers.h"
#include "core/Ini.h"
#include "core/PrivateFiles.h"
#include "db/PgConnection.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace lokmar {

namespace {
const std::string kHttpPort = "[http_port]";
} // namespace

Housekeeping::Housekeeping(LinkWords& words, AppSettings& settings, HousekeepingParts parts)
    : words_(words), settings_(settings), parts_(std::move(parts)) {}

void Housekeeping::trapped(const char* tag, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        if (parts_.logError && !IsRepeatedDbOutage(error)) {
            parts_.logError(tag, error.what());
        }
    }
}

bool Housekeeping::Timer4_Timer(bool closing) {
    bool restarting = false;
    trapped("Timer4Error", [&] {
        if (settings_.optLiteModeNoDB == 0) {
            parts_.backup.WriteDueClose();
            if (words_.jobs.Proc_setBackupFlag == 1) {
                DoSetBackupStageRefresh();
            }
            if (words_.jobs.Proc_setRestoreFlag == 1) {
                DoSetRestoreStageRefresh();
            }
            CheckUpdateStatus();
            openBrowserWhenAsked();
        }
        restarting = ReadIniText("Restart", "RestartFlag", parts_.restartIniPath) == "1";
    });
    if (restarting) {
        parts_.restart();
        return false;
    }
    return !closing;
}

// The "1" is served once: when it cannot be reset (cache.ini unwritable) the browser opened for
// it is not opened again at every tick; the reset is tried again quietly until it is written or
// the key is reset by someone else, and the failure is logged once.
void Housekeeping::openBrowserWhenAsked() {
    settings_.OpenBrowserNow = ReadIniText("UI", "OpenBrowserNow", parts_.cacheIniPath);
    if (settings_.OpenBrowserNow != "1") {
        browserAskServed_ = false;
        return;
    }
    const bool reset = WriteIniValue("UI", "OpenBrowserNow", "0", parts_.cacheIniPath) != 0;
    if (reset) {
        settings_.OpenBrowserNow = "0";
    } else if (!browserAskServed_ && parts_.logError) {
        parts_.logError("Timer4Error",
                        "OpenBrowserNow could not be reset in " + parts_.cacheIniPath +
                            "; the web manager is opened once for it, not at every tick");
    }
    if (std::exchange(browserAskServed_, !reset)) {
        return;
    }
    std::string url = settings_.optURLtoManager;
    for (std::size_t at = url.find(kHttpPort); at != std::string::npos;
         at = url.find(kHttpPort, at + settings_.listen_port.size())) {
        url.replace(at, kHttpPort.size(), settings_.listen_port);
    }
    parts_.openBrowser(url);
}

// The row the web application reads to show the handle on the bus: 'polling' while it is read
// or stored, 'connected' while it answers, no row without a handle.
void Housekeeping::CheckUpdateStatus() {
    trapped("CheckUpdateStatusError", [&] {
        const std::string& id = words_.handle.HandleField[0];
        const std::int16_t state = words_.link.UpdateHandleConnectedFlag;
        if (id.empty()) {
            updateStatus([](PgConnection& connection) {
                connection.exec("DELETE FROM tbconnection_status");
            });
            return;
        }
        if (state == kStateFullReadRunning || state == kStateFullReadDone ||
            state == kStateWritingRow) {
            writeStatus("polling");
        } else if (words_.link.HandleConnectionFlag != 0) {
            writeStatus("connected");
        }
    });
}

void Housekeeping::writeStatus(const std::string& status) {
    updateStatus([id = words_.handle.HandleField[0],
                  port = std::to_string(parts_.serialPortNumber()),
                  status](PgConnection& connection) {
        const PgResult rows = connection.exec(
            {"SELECT handle_id FROM tbconnection_status WHERE handle_id = $1", {id}});
        if (rows.rows() == 1) {
            // The port changes only together with the status.
            connection.exec({"UPDATE tbconnection_status SET com_port = $2, status = $3 WHERE "
                             "handle_id = $1 AND status IS DISTINCT FROM $3",
                             {id, port, status}});
            return;
        }
        connection.execBatch({{"DELETE FROM tbconnection_status", {}},
                              {"INSERT INTO tbconnection_status (handle_id, com_port, status) "
                               "VALUES ($1, $2, $3)",
                               {id, port, status}}});
    });
}

// A failure is reported when it comes back; an outage only once (the next tick tries again).
void Housekeeping::updateStatus(const DatabaseJob& job) {
    parts_.database(job, [log = parts_.logError](const std::exception_ptr& failure) {
        if (const std::string line = FailureToLog(failure); !line.empty() && log) {
            log("CheckUpdateStatusError", line);
        }
    });
}

// The transaction_id of a backup or restore the engine has finished (its Stage is "0"), with
// the job word cleared; nothing while the engine works. An engine that ended without handing
// its result over is started again.
std::optional<std::string> Housekeeping::finishedJob(const char* section, std::int16_t& flag,
                                                     const WebRequestInHand& request) {
    BackupHandOver& backup = parts_.backup;
    if (const std::string stage = backup.Stage(section); stage != "0") {
        if (stage == "1") {
            backup.StartEngine();
        }
        return std::nullopt;
    }
    flag = 0;
    return request.transactionId;
}

// The finished dump moved into the web application's cache folder: the answer for its row. A
// cache folder that cannot be made or written is logged and answered fail, the dump staying
// where the engine wrote it, so the row is never left pending.
std::string Housekeeping::backupAnswer(const std::string& file) {
    if (file.empty() || !FileExists(file)) {
        return "setBackup_fail,";
    }
    const std::string name = GetFileNameFromPath(file);
    const std::string target = parts_.webCacheFolder + "/" + name;
    std::error_code ignored;
    try {
        if (!MakeReachByNameFolder(parts_.webCacheFolder, parts_.webReader)) {
            throw std::runtime_error("cannot make the cache folder " + parts_.webCacheFolder);
        }
        std::filesystem::remove(target, ignored);
        MoveFileOrFolder(file, target);
    } catch (const std::exception& error) {
        parts_.logError("DoSetBackupStageRefreshError", error.what());
        return "setBackup_fail,";
    }
    if (parts_.webReader && FileExists(target) && !GiveFileTo(target, *parts_.webReader)) {
        parts_.logError("DoSetBackupStageRefreshError",
                        "cannot give " + target + " to the web server's workers");
        std::filesystem::remove(target, ignored);
    }
    return FileExists(target) ? "setBackup_success," + name : "setBackup_fail,";
}

// A backup ends with the row answered, success or not, and the engine asked to close.
void Housekeeping::DoSetBackupStageRefresh() {
    trapped("DoSetBackupStageRefreshError", [&] {
        const std::optional<std::string> id =
            finishedJob(BackupHandOver::kBackup, words_.jobs.Proc_setBackupFlag,
                        words_.jobs.Proc_setBackupRequest);
        if (!id) {
            return;
        }
        parts_.answer(*id, backupAnswer(parts_.backup.File(BackupHandOver::kBackup)));
        parts_.backup.AskToClose();
    });
}

// The engine empties File when the restore succeeded.
void Housekeeping::DoSetRestoreStageRefresh() {
    trapped("DoSetRestoreStageRefreshError", [&] {
        const std::optional<std::string> id =
            finishedJob(BackupHandOver::kRestore, words_.jobs.Proc_setRestoreFlag,
                        words_.jobs.Proc_setRestoreRequest);
        if (!id) {
            return;
        }
        parts_.answer(*id, parts_.backup.File(BackupHandOver::kRestore).empty()
                               ? "setRestore_success"
                               : "setRestore_fail");
        parts_.backup.AskToClose();
    });
}

} // namespace lokmar
