#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

#include "db/DbGate.h"

namespace lokmar {

// A database failure as the program reports it: a number and a description. Every failure of
// the server or the connection carries kDbErrorNumber; the description is the server's message.
class DbError : public std::runtime_error {
public:
    DbError(long number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    long number() const { return number_; }
    std::string description() const { return what(); }

private:
    long number_;
};

// The number under which the program's database errors are reported (the generic provider
// error of the data-access layer it replaces, so error texts keep their familiar form).
inline constexpr long kDbErrorNumber = -2147467259;

// A failure to reach the server or a server that stopped answering (refused, unreachable,
// connect or statement wait exceeded, connection lost), as opposed to a statement the server
// refused. Within an outage only its first failure is reported: the others are repeats.
class DbUnreachable : public DbError {
public:
    DbUnreachable(const std::string& description, bool opensOutage)
        : DbError(kDbErrorNumber, description), opensOutage_(opensOutage) {}
    bool opensOutage() const { return opensOutage_; }

private:
    bool opensOutage_;
};

// Whether error repeats a database outage that was already reported: callers that log their
// failures skip it, so an outage takes one log line and not one per timer tick.
bool IsRepeatedDbOutage(const std::exception& error);

// One SQL statement with its parameters ($1, $2, ...); a parameter without value is NULL.
struct SqlStatement {
    std::string text;
    std::vector<std::optional<std::string>> params;
};
using SqlBatch = std::vector<SqlStatement>;

// Statement texts of a batch joined by CR LF, as error texts show "the batch".
std::string BatchText(const SqlBatch& batch);

// Rows of one statement; owns the libpq result.
class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result) {}
    bool ok() const {
        const auto status = PQresultStatus(result_.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // The server's message for a failed statement, on one line.
    std::string errorMessage() const;
    int rows() const { return PQntuples(result_.get()); }
    int columns() const { return PQnfields(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column); }
    std::string value(int row, int column) const {
        return std::string(PQgetvalue(result_.get(), row, column),
                           static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
    }

private:
    struct Clear {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    std::unique_ptr<PGresult, Clear> result_;
};

// How long a connection waits for the server. Every wait is bounded on the client side, so a
// server that stops answering (a frozen process, a dead network path) costs at most the limit:
// the connection is dropped and DbUnreachable thrown. The statement limit is also the server's
// statement_timeout, so a slow statement ends on the server with its own message.
struct PgWaitLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds statement;
    // The server's lock_timeout: how long a statement waits for a row or table another session
    // holds before the server refuses it; zero waits as long as the statement may.
    std::chrono::milliseconds lock{0};
};

// Calls made on the window's thread (timers, the reply parser): the handle link must keep its
// pace, so a call holds the thread for well under two seconds.
inline constexpr PgWaitLimits kWindowWaitLimits{std::chrono::milliseconds(2000),
                                                std::chrono::milliseconds(1500)};
// Of a connection through the gate, the window waits this long; the rest of the connect limit
// runs in the background (DbGate).
inline constexpr std::chrono::milliseconds kWindowConnectWait{1000};
// Operations a user starts and waits for (creating a database and its tables, the wizard,
// archive moves): their statements may run long, the connect stays short.
inline constexpr PgWaitLimits kAdministrationWaitLimits{std::chrono::milliseconds(2000),
                                                        std::chrono::milliseconds(120000)};

// One short-lived connection; closed when the object goes. Every operation of the database
// layer opens its own and lets it go before returning.
class PgConnection {
public:
    // Opens a connection on an ODBC-style connection string; throws DbError (DbUnreachable when
    // the server cannot be reached or does not answer within limits.connect).
    explicit PgConnection(std::string_view connectionString,
                          PgWaitLimits limits = kWindowWaitLimits);

    // The same for the window's timers, through gate: refused at once (a repeat DbUnreachable)
    // while the gate's back-off waits or its retry runs in the background; otherwise the
    // window waits at most kWindowConnectWait, and a connection not made by then goes on in
    // the background (the call fails, opening the outage). The first connection made ends the
    // outage.
    PgConnection(std::string_view connectionString, DbGate& gate,
                 PgWaitLimits limits = kWindowWaitLimits);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Whether the connection can still run statements (it is dropped after DbUnreachable).
    bool usable() const;

    // Runs one statement with bound parameters; throws DbError when the server refuses it.
    PgResult exec(const SqlStatement& statement);
    PgResult exec(const std::string& text) { return exec(SqlStatement{text, {}}); }

    // Runs the statements in order inside one transaction; nothing stays of a failed batch.
    void execBatch(const SqlBatch& batch);

    // A name as a quoted identifier ("A""b"), for names that cannot be parameters.
    std::string quoteIdentifier(std::string_view name);
    // A value as a string literal ('it''s'), for statements that cannot take parameters.
    std::string quoteLiteral(std::string_view value);

    PGconn* native() { return conn_.get(); }

    // Every later wait for the server also ends when fd turns readable (a stop asked from another
    // thread, StatementStop): the connection is then dropped and DbUnreachable thrown.
    void wakeOn(int fd) { wake_ = fd; }

    // What it was opened with: another connection to the same database, with other limits.
    const std::string& connectionString() const { return connectionString_; }

private:
    using Deadline = std::chrono::steady_clock::time_point;

    PgConnHandle start(std::string_view connectionString);
    void connected();
    [[noreturn]] void refuse(const std::string& why);
    PGresult* await();
    void awaitSocket(bool forWrite, Deadline deadline, std::chrono::milliseconds limit);
    [[noreturn]] void unreachable(const std::string& description);
    PGconn* live();

    PgWaitLimits limits_;
    DbGate* gate_ = nullptr;
    std::string connectionString_;
    PgConnHandle conn_;
    int wake_ = -1;
};

} // namespace lokmar
