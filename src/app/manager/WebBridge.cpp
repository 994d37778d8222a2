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
#include "db/StatementStop.h"
#include "db/TableCleanUp.h"
#include "link/fieldengine/WebReads.h"
#include "link/queue/CommandQueue.h"
#include "platform/CommControl.h"
#include "ui/forms/Forms.h"
#include "web/BackupEngineRun.h"
#include "web/BackupHandOver.h"
#include "web/Housekeeping.h"
#include "web/RequestBroker.h"
#include "web/SetHandleJob.h"
#include "web/mirror/HandleSync.h"
#include "web/server/WebWorkerAccount.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <iostream>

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
// server that stopped answering. A row or table another session holds (the web application
// reading its row FOR UPDATE) is waited for a second: the server then refuses the statement
// with its own message, the connection stays, and the write is tried again on a later tick
// while the other rows are served.
constexpr PgWaitLimits kBridgeWaitLimits{std::chrono::milliseconds(3000),
                                         std::chrono::milliseconds(5000),
                                         std::chrono::milliseconds(1000)};
const RetryBackoff kBridgeBackoff{std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)};

std::string FailureText(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "the report was not made";
}

// Whether this instance serves the web requests is for whoever started it to know, on standard
// error, and for the log.
void TellServing(const std::string& message) {
    std::cerr << message << std::endl;
    TrapError("FormDBControl", "DoRequest_ResponseDB", message);
}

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
                                [] {
                                    return handleSync().setHandleStoreFailure(
                                        shellState().words.jobs.setHandleJob());
                                },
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
                                    backup, systemClock(), eventReport(),
                                    [](const std::string& message) {
                                        TrapError("FormDBControl", "DoRequest_ResponseDB", message);
                                    },
                                    TellServing}),
          reports([] { return dbConnectSettings().ConnectionString; }, postTo(reportOutcomes),
                  kBridgeBackoff, kBridgeWaitLimits),
          worker([] { return dbConnectSettings().ConnectionString; }, postHere(), kBridgeBackoff,
                 kBridgeWaitLimits) {
        // The table reports from the database thread: its lines are written on this one.
        table.SetProblemLog([this](const std::string& message) {
            QMetaObject::invokeMethod(
                &context,
                [message] { TrapError("FormDBControl", "DoRequest_ResponseDB", message); },
                Qt::QueuedConnection);
        });
    }

    // A database thread's outcomes come back to the window's thread.
    DbWorker::Post postHere() { return postTo(context); }
    static DbWorker::Post postTo(QObject& receiver) {
        return [&receiver](std::function<void()> outcome) {
            QMetaObject::invokeMethod(&receiver, std::move(outcome), Qt::QueuedConnection);
        };
    }

    // An answer is a claimed row's only outcome: it goes with the broker's answers due, kept and
    // written again after any failure.
    void answerRow(const std::string& id, const std::string& response) {
        if (appSettings().optLiteModeNoDB == 1) {
            return;
        }
        broker.AnswerLater(id, response);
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

    // The reports run on a database thread of their own, each on a connection of its own, so a
    // report waiting for the event tables (another session holding them locked) holds up no row
    // of the broker. A report may take as long as a tool run of the backup engine, counted from
    // its acceptance (now), so one queued behind a slow report is answered fail in time too. It
    // is given the cache folder and the web server's workers as they are now.
    EventReportFunction eventReport() {
        return [this](const std::vector<std::string>& fields,
                      std::function<void(const std::string&)> done) {
            auto result = std::make_shared<std::string>();
            reports.enqueue(
                [result, fields, stop = reportStop,
                 connectionString = dbConnectSettings().ConnectionString,
                 folder = appPaths().AppPath, cacheFolder = WebCacheFolder(),
                 reader = WebWorkerAccount(appPaths().AppPath),
                 limit = ToolTimeLimitOf(appPaths().BackupSettingIniPath),
                 acceptedAt = std::chrono::steady_clock::now()](DbSession&) {
                    *result = stop->stopped()
                                  ? "0," + stop->reason()
                                  : EventReportCSV(connectionString, folder, fields[1], fields[2],
                                                   fields[3], fields[4], cacheFolder, reader, limit,
                                                   acceptedAt, stop.get());
                },
                [result, done = std::move(done)](const std::exception_ptr& failure) {
                    done(result->empty() ? "0," + FailureText(failure) : *result);
                });
        };
    }

    // The close answers every row it accepted before the program ends, and within moments: the
    // starter ends a program that outlives its wait. The report under way is cancelled on the
    // server and the reports not begun are not begun; their fail answers, and those of the
    // handle reads that can no longer come, are written with the answers still due.
    ~Bridge() {
        reportStop->stop(kClosedReason, kCancelWait);
        reports.stop();
        QCoreApplication::sendPostedEvents(&reportOutcomes, QEvent::MetaCall);
        broker.FailAcceptedRows(kClosedReason);
        broker.WriteAnswersDue();
    }

    static constexpr const char* kClosedReason = "The program closed before the request was done";
    // The server takes a cancel request within milliseconds; one that does not answer must not
    // hold the close.
    static constexpr std::chrono::milliseconds kCancelWait{500};

    // Posted outcomes go to this object: those still on their way when the bridge goes are
    // dropped with it.
    QObject context;
    // The reports' outcomes, delivered at the close before the bridge goes.
    QObject reportOutcomes;
    WebReads reads;
    RequestTable table;
    SetHandleJob job;
    BackupEngineProcess engine;
    BackupHandOver backup;
    Housekeeping housekeeping;
    RequestBroker broker;
    std::shared_ptr<StatementStop> reportStop = std::make_shared<StatementStop>();
    DbWorker reports;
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
