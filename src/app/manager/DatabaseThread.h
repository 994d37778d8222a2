#pragma once

#include "db/DbWorker.h"
#include "web/mirror/QueuedHandleMirror.h"

#include <QObject>

#include <memory>

namespace lokmar {

// The manager identity's database thread for the handle mirror: the synchronisation, the
// discovery's check, the reply parser's single-value writes and the connect action's emptying
// run there in order on one kept connection, and their outcomes come back to the window's
// thread as queued calls on this object. A child of the application, so the thread is stopped
// and joined when the application ends (its close and its termination signals alike).
class DatabaseThread final : public QObject {
    Q_OBJECT
public:
    explicit DatabaseThread(QObject* parent);
    ~DatabaseThread() override;

    DbWorker& worker() { return *worker_; }
    QueuedHandleMirror& mirror() { return *mirror_; }

private:
    std::unique_ptr<DbWorker> worker_;
    std::unique_ptr<QueuedHandleMirror> mirror_;
};

// The program's database thread, made on first use; null without an application object.
DatabaseThread* programDatabaseThread();

} // namespace lokmar
