#pragma once

#include "db/PgConnection.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace lokmar {

// A way to end, from another thread, the statements of connections that may wait long (an event
// report waiting for a table another session holds): stop() sends the server a cancel request
// for the statement running now, and wakes every wait of the watched connections, so that no
// wait outlasts the stop even when the server does not take the request (a frozen server). What
// was stopped fails with the reason given. Once stopped, it stays stopped.
class StatementStop {
public:
    StatementStop();
    ~StatementStop();
    StatementStop(const StatementStop&) = delete;
    StatementStop& operator=(const StatementStop&) = delete;

    // Cancels the statement running on the watched connection and wakes its waits. The cancel
    // request goes over a connection of its own; it is waited for at most cancelWait, and left
    // to finish by itself after that.
    void stop(const std::string& reason, std::chrono::milliseconds cancelWait);
    bool stopped() const;
    // Why it stopped (empty while it has not).
    std::string reason() const;

    // While it lives, connection is watched: its waits end once stop() is called (see
    // PgConnection::wakeOn), and stop() cancels its running statement. Throws DbError with the
    // reason when the stop came already.
    class Watch {
    public:
        Watch(StatementStop& stop, PgConnection& connection);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        StatementStop& stop_;
    };

private:
    struct Cancel;

    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::string reason_;
    std::shared_ptr<Cancel> cancel_; // of the watched connection
    int wake_ = -1;                  // readable once stopped
};

} // namespace lokmar
