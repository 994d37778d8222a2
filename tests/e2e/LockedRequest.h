#pragma once

#include "TestServer.h"
#include "WebClient.h"
#include "db/PgConnection.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace lokmar::road {

// The web application inserts its request and locks the row in one query string, so no tick
// can read and claim the row between the two; the lock stands until the holder commits.
inline std::unique_ptr<PgConnection>
InsertLocked(const std::string& connection, const std::string& id, const std::string& request) {
    auto holder = std::make_unique<PgConnection>(connection, test::kTestWaitLimits);
    const std::string row = holder->quoteLiteral(id);
    const std::string insertAndLock =
        "INSERT INTO request_response (transaction_id, transaction_time, transaction_request, "
        "transaction_stage, transaction_from) VALUES (" +
        row + ", " + holder->quoteLiteral(test::WebClient::TimeText()) + ", " +
        holder->quoteLiteral(request) +
        ", 'client_request', 'webclient'); COMMIT; BEGIN; SELECT 1 FROM request_response WHERE "
        "transaction_id = " +
        row + " FOR UPDATE";
    PGresult* locked = PQexec(holder->native(), insertAndLock.c_str());
    const bool held = PQresultStatus(locked) == PGRES_TUPLES_OK && PQntuples(locked) == 1;
    PQclear(locked);
    if (!held) {
        throw std::runtime_error(PQerrorMessage(holder->native()));
    }
    return holder;
}

} // namespace lokmar::road
