#include "web/RequestTable.h"

#include "db/Schema.h"
#include "db/Utf8Text.h"

#include <chrono>
#include <stdexcept>

namespace lokmar {

namespace {

constexpr const char* kColumns = "transaction_id, transaction_time, transaction_request, "
                                 "transaction_response, transaction_stage, transaction_from";

// One statement that deletes the rows `where` selects from request_response and inserts exactly
// those rows, as the delete saw them, into transaction_history. Rows whose id the history
// already holds stay behind for the duplicate clean-up, so one reused id blocks no other move.
std::string MoveStatement(const std::string& where) {
    return std::string("WITH moved AS (DELETE FROM request_response r WHERE ") + where +
           " RETURNING " + kColumns + ") INSERT INTO transaction_history (" + kColumns +
           ") SELECT " + kColumns + " FROM moved";
}

// The rows of `where` that a move takes: not yet in the history, not passed over (the keys of
// parameter passedOver).
std::string Movable(const std::string& where, const std::string& passedOver) {
    return "(" + where +
           ") AND NOT EXISTS (SELECT 1 FROM transaction_history h WHERE h.transaction_id = "
           "r.transaction_id) AND " +
           Utf8HexOf("r.transaction_id") + " <> ALL (" + passedOver + "::text[])";
}

// The keys of rows a move leaves where they are, as the array literal of their UTF-8 digits
// (hexadecimal digits need no escape inside the quotes): hexKeys as they are, latin1Ids converted.
std::string HexKeysLiteral(std::set<std::string> hexKeys, const std::set<std::string>& latin1Ids) {
    for (const std::string& id : latin1Ids) {
        hexKeys.insert(Latin1ToUtf8Hex(id));
    }
    std::string literal;
    for (const std::string& key : hexKeys) {
        literal += (literal.empty() ? "\"" : ",\"") + key + "\"";
    }
    return "{" + literal + "}";
}

std::size_t ResponseColumnLength() {
    static const std::size_t length = static_cast<std::size_t>(
        FindBaseTable("request_response")->findColumn("transaction_response")->length);
    return length;
}

// How much of the end a shortened answer keeps: the outcome ("_fail") is at the end of most.
constexpr std::size_t kKeptAnswerEnd = 32;
constexpr std::string_view kCutMark = "...";

} // namespace

std::string FitAnswer(const std::string& response) {
    const std::size_t limit = ResponseColumnLength();
    if (response.size() <= limit) {
        return response;
    }
    // Text is Latin-1, one byte per character, so a cut at a byte is a cut at a character.
    const std::size_t head = limit - kCutMark.size() - kKeptAnswerEnd;
    return response.substr(0, head) + std::string(kCutMark) +
           response.substr(response.size() - kKeptAnswerEnd);
}

SqlStatement AnswerStatement(const std::string& id, const std::string& response) {
    return {"UPDATE request_response SET transaction_response = $2, transaction_stage = "
            "'server_response' WHERE transaction_id = $1",
            {id, FitAnswer(response)}};
}

RequestTable::RequestTable()
    : stuck_(std::chrono::hours(1)), unanswerable_(std::chrono::minutes(6)) {}

void RequestTable::SetProblemLog(std::function<void(const std::string&)> log) {
    log_ = std::move(log);
}

void RequestTable::logProblem(const std::string& message) {
    if (log_) {
        log_(message);
    }
}

PgConnection& RequestTable::connection() {
    if (!lent_) {
        throw std::logic_error("the request table was used without a connection lent to it");
    }
    return *lent_;
}

PgResult RequestTable::run(const SqlStatement& statement) {
    try {
        return connection().exec(statement);
    } catch (const DbUnreachable& error) {
        throw DbUnreachable(error.description() + ", SQL=" + statement.text, error.opensOutage());
    } catch (const DbError& error) {
        throw DbError(error.number(), error.description() + ", SQL=" + statement.text);
    }
}

// A session's advisory lock counts each time it is taken: it is taken only when this session
// does not hold it yet (CASE keeps that order), so one unlock, the session's end, frees it.
ServingLookup RequestTable::TakeServing() {
    const std::vector<std::optional<std::string>> key{std::to_string(kServingLockClass),
                                                      std::to_string(kServingLockObject)};
    ServingLookup lookup;
    lookup.held =
        run({"SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND "
             "pid = pg_backend_pid() AND classid = $1::int::oid AND objid = $2::int::oid AND "
             "objsubid = 2 AND granted) THEN true ELSE pg_try_advisory_lock($1::int, $2::int) END",
             key})
            .value(0, 0) == "t";
    if (lookup.held) {
        return lookup;
    }
    // The session list shows another role's session without its address.
    const PgResult holder =
        run({"SELECT current_setting('application_name'), l.pid::text, "
             "coalesce(a.application_name, ''), CASE WHEN a.client_port = -1 THEN 'local socket' "
             "WHEN a.client_addr IS NOT NULL THEN host(a.client_addr) ELSE 'not shown' END "
             "FROM (SELECT 1) AS own LEFT JOIN pg_locks l ON l.locktype = 'advisory' AND "
             "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
             "l.classid = $1::int::oid AND l.objid = $2::int::oid AND l.objsubid = 2 AND l.granted "
             "AND l.pid <> pg_backend_pid() LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
             "ORDER BY l.pid LIMIT 1",
             key});
    lookup.ownApplicationName = holder.value(0, 0);
    if (!holder.isNull(0, 1)) {
        lookup.holder =
            ServingLockHolder{holder.value(0, 1), holder.value(0, 2), holder.value(0, 3)};
    }
    return lookup;
}

void RequestTable::RemoveOneArchivedDuplicate() {
    run({"DELETE FROM request_response WHERE transaction_id = (SELECT r.transaction_id FROM "
         "request_response r JOIN transaction_history h ON h.transaction_id = r.transaction_id "
         "ORDER BY r.transaction_id LIMIT 1)",
         {}});
}

void RequestTable::MoveReceived() {
    moveRows("r.transaction_stage = 'client_received'", {});
}

// All rows of `where` in one statement; when it is refused, one row at a time, so that a row
// that cannot move keeps only itself back. Such a row is logged once and passed over for a while.
void RequestTable::moveRows(const std::string& where,
                            std::vector<std::optional<std::string>> params,
                            const std::set<std::string>& kept) {
    stuck_.forgetExpired();
    const std::string passedOver = "$" + std::to_string(params.size() + 1);
    params.emplace_back(HexKeysLiteral(stuck_.keys(), kept));
    const std::string movable = Movable(where, passedOver);
    try {
        run({MoveStatement(movable), params});
        return;
    } catch (const DbUnreachable&) {
        throw;
    } catch (const DbError&) {
        // Some row is refused: move the rows one by one below.
    }
    const PgResult rows = run(
        {"SELECT " + Utf8HexOf("r.transaction_id") + " FROM request_response r WHERE " + movable,
         params});
    for (int row = 0; row < rows.rows(); ++row) {
        const std::string key = rows.value(row, 0);
        try {
            run({MoveStatement(Movable("r.transaction_id = " + FromUtf8HexParam("$1"), "$2")),
                 {key, "{}"}});
        } catch (const DbUnreachable&) {
            throw;
        } catch (const DbError& error) {
            if (stuck_.remember(key)) {
                logProblem("A row cannot move to transaction_history and stays: transaction_id=" +
                           Utf8HexToLogText(key) + ", " + error.description());
            }
        }
    }
}

std::optional<WaitingRequest> RequestTable::NextRequest(const std::set<std::string>& passedOver) {
    unanswerable_.forgetExpired();
    // A row refused below leaves the waiting rows; the rows behind it are read again.
    for (bool refusedOne = true; refusedOne;) {
        refusedOne = false;
        // Times are compared as text, byte by byte, whatever the database's collation. Id and
        // request are read as UTF-8 digits, so no character the web application writes can
        // make this read fail.
        const PgResult rows =
            run({"SELECT " + Utf8HexOf("transaction_id") + ", " + Utf8HexOf("transaction_request") +
                     " FROM request_response WHERE transaction_stage = 'client_request' AND "
                     "transaction_request LIKE '%,%,%' AND " +
                     Utf8HexOf("transaction_id") +
                     " <> ALL ($2::text[]) ORDER BY transaction_time COLLATE \"C\" NULLS FIRST, "
                     "transaction_id COLLATE \"C\" LIMIT $1 FOR SHARE SKIP LOCKED",
                 {std::to_string(passedOver.size() + 1), unanswerable_.arrayLiteral()}});
        for (int row = 0; row < rows.rows(); ++row) {
            const std::optional<std::string> id = Utf8HexToLatin1(rows.value(row, 0));
            const std::optional<std::string> request = Utf8HexToLatin1(rows.value(row, 1));
            if (!id || !request) {
                refuseUnreadable(rows.value(row, 0), rows.value(row, 1));
                refusedOne = true;
            } else if (!passedOver.count(*id)) {
                return WaitingRequest{*id, *request};
            }
        }
    }
    return std::nullopt;
}

// A request whose id or text holds a character outside Latin-1 cannot be served as it was
// written: it is answered with its command word (such characters as "?") and "_fail".
void RequestTable::refuseUnreadable(const std::string& hexId, const std::string& hexRequest) {
    const std::string request = Utf8HexToLatin1Marked(hexRequest);
    const std::string answer = FitAnswer(request.substr(0, request.find(',')) + "_fail");
    const std::string row = "transaction_id=" + Utf8HexToLogText(hexId);
    try {
        run({"UPDATE request_response SET transaction_response = $2, transaction_stage = "
             "'server_response' WHERE transaction_id = " +
                 FromUtf8HexParam("$1") + " AND transaction_stage = 'client_request'",
             {hexId, answer}});
    } catch (const DbUnreachable&) {
        throw;
    } catch (const DbError& error) {
        // Not even the refusal can be written: the row is passed over until it is stale.
        unanswerable_.remember(hexId);
        logProblem("A request holds a character outside Latin-1 and cannot be answered: " + row +
                   ", " + error.description());
        return;
    }
    logProblem("A request holds a character outside Latin-1 and is answered " + LogText(answer) +
               ": " + row);
}

void RequestTable::MoveStale(const std::string& cutoff, const std::set<std::string>& kept) {
    moveRows("r.transaction_time IS NULL OR r.transaction_time COLLATE \"C\" < $1", {cutoff}, kept);
}

// The row is taken only when no other session holds it (SKIP LOCKED: the claim never waits) and
// it still waits with the very request that was read; one statement, so the claim either is
// committed whole or leaves the row as it was.
bool RequestTable::Claim(const WaitingRequest& row, const std::optional<std::string>& answer) {
    const std::string waiting =
        "transaction_id = (SELECT transaction_id FROM request_response WHERE transaction_id = $1 "
        "AND transaction_stage = 'client_request' AND transaction_request = $2 FOR UPDATE SKIP "
        "LOCKED) RETURNING 1";
    if (answer) {
        return run({"UPDATE request_response SET transaction_response = $3, transaction_stage = "
                    "'server_response' WHERE " +
                        waiting,
                    {row.id, row.request, FitAnswer(*answer)}})
                   .rows() == 1;
    }
    return run({"UPDATE request_response SET transaction_stage = 'server_pending' WHERE " + waiting,
                {row.id, row.request}})
               .rows() == 1;
}

// Never waits for a row another session holds: it tells so, and the answer is tried again later.
bool RequestTable::Answer(const std::string& id, const std::string& response) {
    const PgResult held = run(
        {"WITH target AS (SELECT transaction_id FROM request_response WHERE transaction_id = $1 "
         "FOR UPDATE SKIP LOCKED), answered AS (UPDATE request_response r SET "
         "transaction_response = $2, transaction_stage = 'server_response' FROM target WHERE "
         "r.transaction_id = target.transaction_id RETURNING 1) SELECT NOT EXISTS (SELECT 1 FROM "
         "answered) AND EXISTS (SELECT 1 FROM request_response WHERE transaction_id = $1)",
         {id, FitAnswer(response)}});
    return held.value(0, 0) != "t";
}

} // namespace lokmar
