#pragma once

#include "db/PgConnection.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace lokmar {

// A waiting request of the web application: its row's key and its request text.
struct WaitingRequest {
    std::string id;
    std::string request;
};

// The broker's side of request_response and transaction_history. The connection is opened on
// first use and kept across ticks (the broker runs every second); a failed statement drops it,
// so the next call logs in again. Every failure throws DbError whose description ends with
// ", SQL=" and the statement. Rows move between the two tables with one statement each, so a
// row the web application changes meanwhile is moved as it is then, never lost or doubled.
class RequestTable {
public:
    explicit RequestTable(std::function<std::string()> connectionString);

    // Deletes the request_response row of one id that transaction_history already holds.
    void RemoveOneArchivedDuplicate();
    // Moves every "client_received" row to transaction_history.
    void MoveReceived();
    // The request served next: stage "client_request" with at least three fields, oldest
    // transaction_time first (an empty or missing time first of all), then by id; rows whose id
    // is in passedOver are not offered.
    std::optional<WaitingRequest> NextRequest(const std::set<std::string>& passedOver = {});
    // Moves every row whose transaction_time sorts below cutoff (or has none), whatever its stage.
    void MoveStale(const std::string& cutoff);

    // The answer: transaction_response and stage "server_response".
    void Answer(const std::string& id, const std::string& response);
    // Accepted, answered later: stage "server_pending".
    void MarkPending(const std::string& id);

    bool connected() const { return connection_.has_value(); }

private:
    PgResult run(const SqlStatement& statement);

    std::function<std::string()> connectionString_;
    std::optional<PgConnection> connection_;
};

// The statement that answers the request_response row of id with response, stage
// "server_response"; the later completions (setHandle job, backup, restore) run it as well.
SqlStatement AnswerStatement(const std::string& id, const std::string& response);

} // namespace lokmar
