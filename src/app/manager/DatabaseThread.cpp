#include "app/manager/DatabaseThread.h"

#include "core/ErrorTrap.h"
#include "db/DBConnectSettings.h"

#include <QCoreApplication>
#include <QPointer>

namespace lokmar {

namespace {

// Off the window's thread a wait holds nothing but the writes behind it: the statements get
// more time than the window's calls, and the retries of an outage come close together so the
// mirror is right soon after the database answers again. A statement given up on the client
// may still run on the server after the writes behind it (on a new connection): the limit is
// long, so that only a server that stopped answering meets it.
constexpr PgWaitLimits kDatabaseThreadWaitLimits{std::chrono::milliseconds(4000),
                                                 std::chrono::milliseconds(10000)};
const RetryBackoff kDatabaseThreadBackoff{std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(4000)};

} // namespace

DatabaseThread::DatabaseThread(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatabaseThread"));
    worker_ = std::make_unique<DbWorker>([] { return dbConnectSettings().ConnectionString; },
                                         [this](std::function<void()> outcome) {
                                             QMetaObject::invokeMethod(this, std::move(outcome),
                                                                       Qt::QueuedConnection);
                                         },
                                         kDatabaseThreadBackoff, kDatabaseThreadWaitLimits);
    mirror_ = std::make_unique<QueuedHandleMirror>(
        *worker_, [](const std::string& owner, const std::string& tag, const std::string& message) {
            TrapError(owner, tag, message);
        });
}

DatabaseThread::~DatabaseThread() {
    // The thread ends first: its last outcomes are posted to this object and dropped with it.
    worker_.reset();
}

DatabaseThread* programDatabaseThread() {
    static QPointer<DatabaseThread> thread;
    if (!thread && QCoreApplication::instance()) {
        thread = new DatabaseThread(QCoreApplication::instance());
    }
    return thread;
}

} // namespace lokmar
