#pragma once

#include "core/RetryBackoff.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libpq-fe.h>

namespace lokmar {

struct PgFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConnHandle = std::unique_ptr<PGconn, PgFinish>;

// The longest a call waits for the background retry's next exchanges with the server.
inline constexpr std::chrono::milliseconds kRetryStepWait{100};

// The way to the database for a call made on the window's thread. It keeps the back-off after a
// failure to reach the server and, while the database is out, makes the retries in the background:
// a retry is a connection started without waiting, advanced a step at each later call, and handed
// to the first caller once it is made, which ends the outage. So an outage costs the window one
// short wait (the call that finds it) and no more.
class DbGate {
public:
    explicit DbGate(RetryBackoff backoff = RetryBackoff()) : backoff_(backoff) {}

    RetryBackoff& backoff() { return backoff_; }
    const RetryBackoff& backoff() const { return backoff_; }
    bool retrying() const { return retry_.has_value(); }

    // Used by PgConnection. A connection under way in the background, with its deadline.
    void retryInBackground(PgConnHandle connection, std::string_view connectionString,
                           PostgresPollingStatusType polling,
                           std::chrono::steady_clock::time_point deadline);
    // Advances the background connection, waiting at most kRetryStepWait. Returns it once it is
    // made for connectionString; records a failure in the back-off when it failed or ran out of
    // time.
    PgConnHandle takeMadeConnection(std::string_view connectionString);

private:
    struct Retry {
        PgConnHandle connection;
        std::string connectionString;
        PostgresPollingStatusType polling;
        std::chrono::steady_clock::time_point deadline;
    };
    RetryBackoff backoff_;
    std::optional<Retry> retry_;
};

// The gate of the window's thread: what still reaches the database from there through
// ExecuteSQLNow (the buffer view's request test frame) opens its connection through it, so an
// outage costs the window one short wait. The timers' database work and the reply parser's
// writes do not come here: they run on database threads (DbWorker), each keeping its connection
// and its back-off in a DbSession.
DbGate& ProgramDbGate();

// Drives a connection started with PQconnectStartParams until it is made
// (PGRES_POLLING_OK), fails (PGRES_POLLING_FAILED) or waitUntil passes (the state it waits in).
PostgresPollingStatusType AdvanceConnect(PGconn* connection, PostgresPollingStatusType polling,
                                         std::chrono::steady_clock::time_point waitUntil);

} // namespace lokmar
