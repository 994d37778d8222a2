#pragma once

#include "db/PassedOverRows.h"
#include "db/PgConnection.h"
#include "web/ServingLock.h"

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

// The broker's side of request_response and transaction_history. Its statements run on the
// connection lent to it for one job (Lent; the program lends its database thread's kept one).
// Every failure throws DbError whose description ends with ", SQL=" and the statement. Rows move
// between the two tables with one statement each, so a row the web application changes meanwhile is
// moved as it is then, never lost or doubled. No single row stops a step: a row that cannot move,
// or whose text has no Latin-1 form, is logged and passed over (SetProblemLog), and the other rows
// are served and moved.
class RequestTable {
public:
    RequestTable();

    // Where rows that are passed over are reported (one line each).
    void SetProblemLog(std::function<void(const std::string& message)> log);

    // Whether this connection serves the table: it holds the serving lock (a session advisory
    // lock of the database), taken here when no other session holds it. One program instance
    // serves a database's requests; another on the same database waits and takes over when the
    // first one's connection ends. When another session holds the lock, which one.
    ServingLookup TakeServing();

    // Deletes the request_response row of one id that transaction_history already holds.
    void RemoveOneArchivedDuplicate();
    // Moves every "client_received" row to transaction_history.
    void MoveReceived();
    // The request served next: stage "client_request" with at least three fields, oldest
    // transaction_time first (an empty or missing time first of all), then by id; rows whose id
    // is in passedOver, and rows another session holds locked, are not offered. A row whose id or
    // request holds a character outside Latin-1 is answered with its command word and "_fail"
    // (logged) and not offered.
    std::optional<WaitingRequest> NextRequest(const std::set<std::string>& passedOver = {});
    // Moves every row whose transaction_time sorts below cutoff (or has none), whatever its stage,
    // but the rows of kept (those this instance accepted and has not answered yet).
    void MoveStale(const std::string& cutoff, const std::set<std::string>& kept = {});

    // This instance's claim on a waiting request, committed before anything of it is carried
    // out: the row moves from "client_request" to "server_pending", or straight to its answer,
    // only while it still holds the request that was read and no other session holds it locked.
    // False when it was not claimed: the request is not served now and waits for a later tick.
    bool Claim(const WaitingRequest& row, const std::optional<std::string>& answer);
    // The answer (FitAnswer): transaction_response and stage "server_response". False when
    // another session holds the row locked: nothing was written and the answer is still due. A
    // row that is gone (archived) takes no answer and counts as written.
    bool Answer(const std::string& id, const std::string& response);

    // The connection string of the connection the statements run on.
    std::string ConnectionString() { return connection().connectionString(); }

    // Lends the table a connection for as long as the object lives (one job of a database
    // thread): the statements run there, not on the table's own.
    class Lent {
    public:
        Lent(RequestTable& table, PgConnection& connection) : table_(table) {
            table_.lent_ = &connection;
        }
        ~Lent() { table_.lent_ = nullptr; }
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

    private:
        RequestTable& table_;
    };

private:
    PgResult run(const SqlStatement& statement);
    PgConnection& connection();
    void moveRows(const std::string& where, std::vector<std::optional<std::string>> params,
                  const std::set<std::string>& kept = {});
    void refuseUnreadable(const std::string& hexId, const std::string& hexRequest);
    void logProblem(const std::string& message);

    PgConnection* lent_ = nullptr;
    std::function<void(const std::string&)> log_;
    PassedOverRows stuck_;        // rows that could not move, by hexadecimal UTF-8 id
    PassedOverRows unanswerable_; // unreadable requests whose refusal could not be written
};

// The answer as the response column holds it: an answer longer than the column keeps its
// beginning and its last characters (where the outcome stands), joined by "...".
std::string FitAnswer(const std::string& response);

// The statement that answers the request_response row of id with response, stage
// "server_response", fitted to the column; the later completions (setHandle job, backup,
// restore) run it as well.
SqlStatement AnswerStatement(const std::string& id, const std::string& response);

} // namespace lokmar
