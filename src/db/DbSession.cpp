/*
 * Keeps one connection open for repeated use, makes a new one when the connection string changes
 * or the old one breaks, and spaces out attempts through the back-off.
 */
#include "db/DbSession.h"

namespace lokmar {

DbSession::DbSession(std::function<std::string()> connectionString, RetryBackoff backoff,
                     PgWaitLimits limits)
    : connectionString_(std::move(connectionString)), limits_(limits), backoff_(backoff) {}

PgConnection& DbSession::connection() {
    const std::string wanted = connectionString_();
    if (connection_ && (wanted != madeFor_ || !connection_->usable())) {
        connection_.reset();
    }
    if (!connection_) {
        const auto now = std::chrono::steady_clock::now();
        if (!backoff_.mayTry(now)) {
            throw DbUnreachable("The database did not answer; waiting for the next try", false);
        }
        try {
            connection_.emplace(wanted, limits_);
        } catch (const DbUnreachable& error) {
            // Thrown anew so that its flag carries what the back-off answers to this failure.
            throw DbUnreachable(error.what(), backoff_.failed(std::chrono::steady_clock::now()));
        }
        backoff_.succeeded();
        madeFor_ = wanted;
    }
    return *connection_;
}

void DbSession::forgetIfBroken() {
    if (connection_ && !connection_->usable()) {
        connection_.reset();
        // A broken connection counts as a failure, so the next attempt is subject to the back-off
        // too.
        backoff_.failed(std::chrono::steady_clock::now());
    }
}

} // namespace lokmar
