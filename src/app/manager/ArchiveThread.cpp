#include "app/manager/ArchiveThread.h"

#include "db/MonthlyArchive.h"

#include <string>

namespace lokmar {

namespace {

// The passes open their own connections with the administration limits; the worker's own
// session is never used.
constexpr PgWaitLimits kUnusedSessionLimits{std::chrono::milliseconds(1),
                                            std::chrono::milliseconds(1)};

} // namespace

ArchiveThread::ArchiveThread(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ArchiveThread"));
    worker_ = std::make_unique<DbWorker>([] { return std::string(); },
                                         [this](std::function<void()> outcome) {
                                             QMetaObject::invokeMethod(this, std::move(outcome),
                                                                       Qt::QueuedConnection);
                                         },
                                         RetryBackoff(), kUnusedSessionLimits);
}

ArchiveThread::~ArchiveThread() {
    // The thread ends first: its last outcomes are posted to this object and dropped with it.
    worker_.reset();
}

void ArchiveThread::runPasses(std::int32_t maxRecords) {
    if (running_) {
        return;
    }
    running_ = true;
    worker_->enqueue(
        [maxRecords, database = ArchiveDatabaseNow()](DbSession&) {
            AutoReportToDB(maxRecords, database);
            AutoBackupTransactionToDB(maxRecords, database);
        },
        [this](const std::exception_ptr&) { running_ = false; });
}

} // namespace lokmar
