#pragma once

#include "db/DbGate.h"
#include "db/PgConnection.h"

#include <functional>
#include <optional>
#include <string>

namespace lokmar {

// One connection kept from one operation to the next, for a caller that writes often (the
// handle mirror writes after every reply): logging in costs more than most of its statements.
// After a failure the connection is dropped and made again on the next use, when the gate's
// back-off allows; a changed connection string makes a new one. A session belongs to one
// thread.
class DbSession {
public:
    DbSession(std::function<std::string()> connectionString, RetryBackoff backoff,
              PgWaitLimits limits);

    // The kept connection, made first when there is none (or the settings changed). Throws
    // DbUnreachable while the database is out (a repeat while the back-off waits), DbError
    // when the server refuses the login.
    PgConnection& connection();

    // Drops the connection after an operation that may have left it unusable.
    void forgetIfBroken();

    const RetryBackoff& backoff() const { return gate_.backoff(); }
    // Whether a background connection is under way (the database has not answered yet).
    bool retrying() const { return gate_.retrying(); }

private:
    std::function<std::string()> connectionString_;
    PgWaitLimits limits_;
    DbGate gate_;
    std::string madeFor_;
    std::optional<PgConnection> connection_;
};

} // namespace lokmar
