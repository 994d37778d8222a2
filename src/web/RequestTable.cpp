#include "web/RequestTable.h"

#include "db/DbGate.h"

namespace lokmar {

namespace {

constexpr const char* kColumns = "transaction_id, transaction_time, transaction_request, "
                                 "transaction_response, transaction_stage, transaction_from";

// One statement that deletes the rows `where` selects from request_response and inserts exactly
// those rows, as the delete saw them, into transaction_history. Rows whose id the history
// already holds stay behind for the duplicate clean-up, so one reused id blocks no other move.
std::string MoveStatement(const std::string& where) {
    return std::string("WITH moved AS (DELETE FROM request_response r WHERE (") + where +
           ") AND NOT EXISTS (SELECT 1 FROM transaction_history h WHERE h.transaction_id = "
           "r.transaction_id) RETURNING " +
           kColumns + ") INSERT INTO transaction_history (" + kColumns + ") SELECT " + kColumns +
           " FROM moved";
}

} // namespace

SqlStatement AnswerStatement(const std::string& id, const std::string& response) {
    return {"UPDATE request_response SET transaction_response = $2, transaction_stage = "
            "'server_response' WHERE transaction_id = $1",
            {id, response}};
}

RequestTable::RequestTable(std::function<std::string()> connectionString)
    : connectionString_(std::move(connectionString)) {}

PgResult RequestTable::run(const SqlStatement& statement) {
    try {
        if (!connection_) {
            connection_.emplace(connectionString_(), ProgramDbGate());
        }
        return connection_->exec(statement);
    } catch (const DbUnreachable& error) {
        // A broken or refused connection is not trusted again: the next call logs in afresh,
        // through the gate, so an outage is waited for and reported once.
        connection_.reset();
        throw DbUnreachable(error.description() + ", SQL=" + statement.text, error.opensOutage());
    } catch (const DbError& error) {
        connection_.reset();
        throw DbError(error.number(), error.description() + ", SQL=" + statement.text);
    }
}

void RequestTable::RemoveOneArchivedDuplicate() {
    run({"DELETE FROM request_response WHERE transaction_id = (SELECT r.transaction_id FROM "
         "request_response r JOIN transaction_history h ON h.transaction_id = r.transaction_id "
         "ORDER BY r.transaction_id LIMIT 1)",
         {}});
}

void RequestTable::MoveReceived() {
    run({MoveStatement("r.transaction_stage = 'client_received'"), {}});
}

std::optional<WaitingRequest> RequestTable::NextRequest(const std::set<std::string>& passedOver) {
    // Times are compared as text, byte by byte, whatever the database's collation.
    const PgResult rows =
        run({"SELECT transaction_id, transaction_request FROM request_response WHERE "
             "transaction_stage = 'client_request' AND transaction_request LIKE '%,%,%' ORDER BY "
             "transaction_time COLLATE \"C\" NULLS FIRST, transaction_id COLLATE \"C\" LIMIT $1",
             {std::to_string(passedOver.size() + 1)}});
    for (int row = 0; row < rows.rows(); ++row) {
        if (!passedOver.count(rows.value(row, 0))) {
            return WaitingRequest{rows.value(row, 0), rows.value(row, 1)};
        }
    }
    return std::nullopt;
}

void RequestTable::MoveStale(const std::string& cutoff) {
    run({MoveStatement("r.transaction_time IS NULL OR r.transaction_time COLLATE \"C\" < $1"),
         {cutoff}});
}

void RequestTable::Answer(const std::string& id, const std::string& response) {
    run(AnswerStatement(id, response));
}

void RequestTable::MarkPending(const std::string& id) {
    run({"UPDATE request_response SET transaction_stage = 'server_pending' WHERE transaction_id "
         "= $1",
         {id}});
}

} // namespace lokmar
