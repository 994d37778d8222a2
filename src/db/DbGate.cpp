#include "db/DbGate.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace lokmar {

using SteadyClock = std::chrono::steady_clock;

PostgresPollingStatusType AdvanceConnect(PGconn* connection, PostgresPollingStatusType polling,
                                         SteadyClock::time_point waitUntil) {
    for (;;) {
        if (PQstatus(connection) == CONNECTION_BAD) {
            return PGRES_POLLING_FAILED;
        }
        if (polling == PGRES_POLLING_OK || polling == PGRES_POLLING_FAILED) {
            return polling;
        }
        const int socket = PQsocket(connection);
        if (socket < 0) {
            return PGRES_POLLING_FAILED;
        }
        pollfd watched{socket,
                       static_cast<short>(polling == PGRES_POLLING_WRITING ? POLLOUT : POLLIN), 0};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(waitUntil - SteadyClock::now()).count();
        const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return polling; // still waiting for the server
        }
        polling = PQconnectPoll(connection);
    }
}

void DbGate::retryInBackground(PgConnHandle connection, std::string_view connectionString,
                               PostgresPollingStatusType polling,
                               SteadyClock::time_point deadline) {
    retry_ = Retry{std::move(connection), std::string(connectionString), polling, deadline};
}

PgConnHandle DbGate::takeMadeConnection(std::string_view connectionString) {
    if (!retry_) {
        return nullptr;
    }
    if (retry_->connectionString != connectionString) {
        retry_.reset(); // made for another database: of no use here
        return nullptr;
    }
    // A server that answers does so within milliseconds: a short wait lets one call carry the
    // connection through its few exchanges, where one step per timer tick would outlast the
    // connect limit.
    retry_->polling = AdvanceConnect(retry_->connection.get(), retry_->polling,
                                     SteadyClock::now() + kRetryStepWait);
    const auto now = SteadyClock::now();
    if (retry_->polling == PGRES_POLLING_OK) {
        PgConnHandle made = std::move(retry_->connection);
        retry_.reset();
        return made;
    }
    if (retry_->polling == PGRES_POLLING_FAILED || now >= retry_->deadline) {
        retry_.reset();
        backoff_.failed(now);
    }
    return nullptr;
}

DbGate& ProgramDbGate() {
    static DbGate gate;
    return gate;
}

} // namespace lokmar
