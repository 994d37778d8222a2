#pragma once

#include "core/RetryBackoff.h"
#include "db/PgConnection.h"

#include <functional>
#include <optional>
#include <string>

namespace lokmar {

// One connection kept from one operation to the next, for a caller that writes often (the
// handle mirror writes after every reply): logging in costs more than most of its statements.
// After a failure the connection is dropped and made again on the next use, when the back-off
// allows; a changed connection string makes a new one. A session belongs to one thread, which
// may wait: a connection is made with the whole connect limit (a slow login under load is
// still a login), not step by step in the background as the window's gate makes it.
class DbSession {
public:
    DbSession(std::function<std::string()> connectionString, RetryBackoff backoff,
              PgWaitLimits limits);

    // The kept connection, made first when there is none (or the settings changed). Throws
    // DbUnreachable while the database is out (a repeat while the back-off waits), DbError
    // when the server refuses the login.
    PgConnection& connection();

    // Drops the connection after an operation that left it unusable (the server stopped
    // answering or went away); that counts as a failure for the back-off.
    void forgetIfBroken();

    const RetryBackoff& backoff() const { return backoff_; }

private:
    std::function<std::string()> connectionString_;
    PgWaitLimits limits_;
    RetryBackoff backoff_;
    std::string madeFor_;
    std::optional<PgConnection> connection_;
};

} // namespace lokmar
