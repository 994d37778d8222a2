#pragma once

#include "db/DbWorker.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace lokmar {

// The monthly archive passes of the worker form, on a thread of their own: a pass may move a
// thousand rows with the administration limits, and the window (and the handle link it drives)
// never waits for it. A pass due while the last one runs is skipped. The passes' error log
// entries are written on the window's thread.
class ArchiveThread final : public QObject {
    Q_OBJECT
public:
    explicit ArchiveThread(QObject* parent);
    ~ArchiveThread() override;

    // The events' pass, then the transactions' (even when the events' failed).
    void runPasses(std::int32_t maxRecords);
    bool running() const { return running_; }

private:
    std::unique_ptr<DbWorker> worker_;
    bool running_ = false;
};

} // namespace lokmar
