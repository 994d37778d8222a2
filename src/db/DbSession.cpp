#include "db/DbSession.h"

namespace lokmar {

DbSession::DbSession(std::function<std::string()> connectionString, RetryBackoff backoff,
                     PgWaitLimits limits)
    : connectionString_(std::move(connectionString)), limits_(limits), gate_(backoff) {}

PgConnection& DbSession::connection() {
    const std::string wanted = connectionString_();
    if (connection_ && (wanted != madeFor_ || !connection_->usable())) {
        connection_.reset();
    }
    if (!connection_) {
        connection_.emplace(wanted, gate_, limits_);
        madeFor_ = wanted;
    }
    return *connection_;
}

void DbSession::forgetIfBroken() {
    if (connection_ && !connection_->usable()) {
        connection_.reset();
    }
}

} // namespace lokmar
