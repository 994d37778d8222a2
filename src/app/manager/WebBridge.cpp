#include "app/manager/WebBridge.h"

#include "app/shell/BrowserOpen.h"

#include "app/manager/FormCheckHandle.h"
#include "app/manager/HandleMirror.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "core/SystemServices.h"
#include "db/DBConnectSettings.h"
#include "db/DatabaseJob.h"
#include "db/DbWorker.h"
#include "db/EventReport.h"
#include "db/TableCleanUp.h"
#include "link/fieldengine/WebReads.h"
#include "link/queue/CommandQueue.h"
#include "platform/CommControl.h"
#include "ui/forms/Forms.h"
#include "web/BackupHandOver.h"
#include "web/HandleSync.h"
#include "web/Housekeeping.h"
#include "web/RequestBroker.h"
#include "web/SetHandleJob.h"
#include "web/server/WebWorkerAccount.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace lokmar {

namespace {

constexpr const char* kBackupEngineProgram = "/Backup/LokmarManager_BackupEngine";

// The web application's cache folder, where it fetches reports and backups.
// The web application's exchange folder (the document root's cache/), as the start of the local
// services found it; the program's own web root's when the server's folders are unknown.
std::string WebCacheFolder() {
    std::string folder = appPaths().apache_cache_path;
    if (folder.empty())
        return appPaths().AppPath + "/services/root/cache";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A read of slot 54 queued or in flight: some sequence has not ended yet.
bool EndOfSequenceWaiting(const CommandQueue& queue) {
    const std::string slot54Read = "<02>" + std::string("510136") + "<03>";
    const auto holds = [&](const std::string& item) {
        return item.find(slot54Read) != std::string::npos;
    };
    MainWindow* mainWindow = LoadedMainWindow();
    return std::any_of(queue.items().begin(), queue.items().end(), holds) ||
           (mainWindow && holds(mainWindow->MSComm1().Tag));
}

void ShowJobStatus(const std::string& text) {
    if (auto* worker = Forms::IfLoaded<FormCheckHandle>()) {
        worker->Label1->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
}

int SerialPortNumber() {
    MainWindow* mainWindow = LoadedMainWindow();
    return mainWindow ? mainWindow->MSComm1().CommPort() : 0;
}

// The shutdown unloads every form, the worker form among them: it runs after the worker's tick
// has returned, never inside it.
void RestartProgram() {
    shellState().RestartRequested = true;
    QTimer::singleShot(0, [] {
        if (MainWindow* mainWindow = LoadedMainWindow()) {
            mainWindow->ShutDwonApplication(true);
        }
    });
}

// Off the window's thread a wait holds only the bridge's next statements; the limits stay short
// so that closing the program (which runs the statements still waiting) is not held long by a
// server that stopped answering.
constexpr PgWaitLimits kBridgeWaitLimits{std::chrono::milliseconds(3000),
                                         std::chrono::milliseconds(5000)};
const RetryBackoff kBridgeBackoff{std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)};

void LogFailure(const char* module, const char* tag, const std::exception_ptr& failure) {
    if (const std::string line = FailureToLog(failure); !line.empty()) {
        TrapError(module, tag, line);
    }
}

// The web application's side of the program: the broker, the setHandle job and the
// housekeeping, with their statements on a database thread of their own, in the order given.
struct Bridge {
    explicit Bridge(CommandQueue& queue)
        : reads(shellState().words.jobs, appSettings(), queue,
                [] {
                    if (auto* worker = Forms::IfLoaded<FormCheckHandle>()) {
                        worker->Timer2->start();
                    }
                }),
          table(),
          job(shellState().words, appSettings(),
              SetHandleJobParts{queue, modelTable(), systemClock(),
                                [&queue] { return EndOfSequenceWaiting(queue); },
                                [] { return handleSync().setHandleStoreResult().failure; },
                                [this](const std::string& id, const std::string& response) {
                                    answerRow(id, response);
                                },
                                [this] { cleanUpMarkedCardHolders(); }, ShowJobStatus,
                                [](const std::string& message) {
                                    TrapError("FormCheckHandle", "DoServer_response", message);
                                }}),
          engine(appPaths().AppPath + kBackupEngineProgram),
          backup(appPaths().BackupSettingIniPath, engine,
                 {WebCacheFolder(), appPaths().AppPath + "/Data/backup_restore"}),
          housekeeping(shellState().words, appSettings(),
                       HousekeepingParts{backup, WebCacheFolder(),
                                         WebWorkerAccount(appPaths().AppPath),
                                         appPaths().CacheIniPath, appPaths().RestartIniPath,
                                         RunJobsOn(worker), SerialPortNumber,
                                         [this](const std::string& id, const std::string& text) {
                                             answerRow(id, text);
                                         },
                                         OpenBrowserOrTell, RestartProgram,
                                         [](const std::string& tag, const std::string& message) {
                                             TrapError("FormCheckHandle", tag, message);
                                         }}),
          broker(shellState().words, appSettings(),
                 RequestBrokerParts{queue, reads, AccessTableThrough(table, RunJobsOn(worker)),
                                    backup, systemClock(), eventReport(), appPaths().AppPath,
                                    [](const std::string& message) {
                                        TrapError("FormDBControl", "DoRequest_ResponseDB", message);
                                    }}),
          worker([] { return dbConnectSettings().ConnectionString; },
                 [this](std::function<void()> outcome) {
                     QMetaObject::invokeMethod(&context, std::move(outcome), Qt::QueuedConnection);
                 },
                 kBridgeBackoff, kBridgeWaitLimits) {
        // The table reports from the database thread: its lines are written on this one.
        table.SetProblemLog([this](const std::string& message) {
            QMetaObject::invokeMethod(
                &context,
                [message] { TrapError("FormDBControl", "DoRequest_ResponseDB", message); },
                Qt::QueuedConnection);
        });
    }

    // An answer is a row's only outcome: during an outage it waits for the database (it may
    // run twice, and says the same each time).
    void answerRow(const std::string& id, const std::string& response) {
        if (appSettings().optLiteModeNoDB == 1) {
            return;
        }
        worker.enqueue([statement = AnswerStatement(id, response)](
                           DbSession& session) { session.connection().exec(statement); },
                       [](const std::exception_ptr& failure) {
                           LogFailure("FormCheckHandle", "DoServer_response", failure);
                       },
                       DbWorker::WhileUnreachable::WaitAndRetry);
    }

    void cleanUpMarkedCardHolders() {
        if (appSettings().optLiteModeNoDB == 1) {
            return;
        }
        auto errors = std::make_shared<std::vector<std::string>>();
        RunJobsOn(worker)(
            [errors](PgConnection& connection) {
                for (const std::string& error : {DoCleanUpUserToBeDeleted(connection),
                                                 DoCleanUpMasterToBeDeleted(connection)}) {
                    if (!error.empty()) {
                        errors->push_back(error);
                    }
                }
            },
            [errors](const std::exception_ptr& failure) {
                for (const std::string& error : *errors) {
                    TrapError("FormCheckHandle", error.substr(0, error.find('=')), error);
                }
                LogFailure("FormCheckHandle", "DoCleanUpUserToBeDeleted", failure);
            });
    }

    // The report runs on the database thread: it is given the cache folder and the web
    // server's workers as they are now.
    static EventReportFunction eventReport() {
        return [cacheFolder = WebCacheFolder(), reader = WebWorkerAccount(appPaths().AppPath)](
                   const std::string& connectionString, const std::string& folder,
                   const std::string& typeA, const std::string& typeB, const std::string& year,
                   const std::string& month) {
            return EventReportCSV(connectionString, folder, typeA, typeB, year, month, cacheFolder,
                                  reader);
        };
    }

    // Posted outcomes go to this object: those still on their way when the bridge goes are
    // dropped with it.
    QObject context;
    WebReads reads;
    RequestTable table;
    SetHandleJob job;
    BackupEngineProcess engine;
    BackupHandOver backup;
    Housekeeping housekeeping;
    RequestBroker broker;
    // Goes first, so that the statements still waiting are done with (the thread joined) before
    // anything they use goes.
    DbWorker worker;
};

std::unique_ptr<Bridge>& bridge() {
    static std::unique_ptr<Bridge> instance;
    return instance;
}

} // namespace

void InstallWebBridge(CommandQueue& queue) {
    bridge() = std::make_unique<Bridge>(queue);
}

void RemoveWebBridge() {
    bridge().reset();
}

bool RunSetHandleJobTick(bool closing) {
    return bridge() ? bridge()->job.Timer2_Timer(closing) : false;
}

bool RunHousekeepingTick(bool closing) {
    return bridge() ? bridge()->housekeeping.Timer4_Timer(closing) : false;
}

void RunRequestBrokerTick() {
    if (bridge()) {
        bridge()->broker.DoRequest_ResponseDB();
    }
}

} // namespace lokmar
