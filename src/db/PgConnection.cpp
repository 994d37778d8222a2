#include "db/PgConnection.h"

#include "db/ConnectionApplicationName.h"
#include "db/LibpqEnvironment.h"
#include "db/OdbcConnectionString.h"

#include <cerrno>
#include <poll.h>

namespace lokmar {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A dead network path shows as unacknowledged data or silent keepalive probes; without these
// the kernel would wait for hours before a kept connection is declared lost.
constexpr const char* kTcpUserTimeoutMs = "5000";
constexpr const char* kKeepalivesIdleSeconds = "5";
constexpr const char* kKeepalivesIntervalSeconds = "2";
constexpr const char* kKeepalivesCount = "2";

std::string seconds(std::chrono::milliseconds limit) {
    const auto tenths = limit.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// libpq messages end in a line break and may span lines; error texts want one line.
std::string oneLine(const char* message) {
    std::string text = message ? message : "";
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string BatchText(const SqlBatch& batch) {
    std::string text;
    for (const auto& statement : batch) {
        text += statement.text;
        text += "\r\n";
    }
    return text;
}

bool IsRepeatedDbOutage(const std::exception& error) {
    const auto* unreachable = dynamic_cast<const DbUnreachable*>(&error);
    return unreachable && !unreachable->opensOutage();
}

PgConnection::PgConnection(std::string_view connectionString, PgWaitLimits limits)
    : limits_(limits), connectionString_(connectionString) {
    conn_ = start(connectionString);
    const auto polling =
        AdvanceConnect(conn_.get(), PGRES_POLLING_WRITING, SteadyClock::now() + limits_.connect);
    if (polling != PGRES_POLLING_OK) {
        unreachable(polling == PGRES_POLLING_FAILED ? oneLine(PQerrorMessage(conn_.get()))
                                                    : "The database server did not answer within " +
                                                          seconds(limits_.connect) + " s");
    }
    connected();
}

PgConnection::PgConnection(std::string_view connectionString, DbGate& gate, PgWaitLimits limits)
    : limits_(limits), gate_(&gate), connectionString_(connectionString) {
    if ((conn_ = gate.takeMadeConnection(connectionString))) {
        connected();
        return;
    }
    RetryBackoff& backoff = gate.backoff();
    const auto now = SteadyClock::now();
    if (gate.retrying()) {
        refuse("The database has not answered yet");
    }
    if (!backoff.mayTry(now)) {
        refuse("The database did not answer; next try in " +
               seconds(
                   std::chrono::duration_cast<std::chrono::milliseconds>(backoff.nextTry() - now)) +
               " s");
    }
    conn_ = start(connectionString);
    const Deadline deadline = now + limits_.connect;
    if (backoff.inOutage()) {
        // A retry within an outage is made in the background: the window does not wait again.
        gate.retryInBackground(std::move(conn_), connectionString, PGRES_POLLING_WRITING, deadline);
        refuse("The database has not answered yet");
    }
    const auto polling = AdvanceConnect(conn_.get(), PGRES_POLLING_WRITING,
                                        std::min(deadline, now + kWindowConnectWait));
    if (polling == PGRES_POLLING_FAILED) {
        unreachable(oneLine(PQerrorMessage(conn_.get())));
    }
    if (polling != PGRES_POLLING_OK) {
        // A slow server still gets its whole connect limit, and its connection goes to the
        // next caller.
        gate.retryInBackground(std::move(conn_), connectionString, polling, deadline);
        unreachable("The database server did not answer within " + seconds(kWindowConnectWait) +
                    " s");
    }
    connected();
}

PgConnection::~PgConnection() = default;

bool PgConnection::usable() const {
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

void PgConnection::connected() {
    // Sending never blocks either: a full socket buffer is waited for with the deadline.
    PQsetnonblocking(conn_.get(), 1);
    if (gate_) {
        gate_->backoff().succeeded();
    }
}

void PgConnection::refuse(const std::string& why) {
    throw DbUnreachable(why, false);
}

PgConnHandle PgConnection::start(std::string_view connectionString) {
    auto params = PgParamsFromConnectionString(connectionString);
    // A string that names no server reaches none: for the retry rule that is an outage too.
    if (!params) {
        unreachable("Invalid connection string");
    }
    if (const std::string missing = MissingConnectionAttributes(*params); !missing.empty()) {
        unreachable("Connection string without " + missing);
    }
    params->emplace_back("keepalives", "1");
    params->emplace_back("keepalives_idle", kKeepalivesIdleSeconds);
    params->emplace_back("keepalives_interval", kKeepalivesIntervalSeconds);
    params->emplace_back("keepalives_count", kKeepalivesCount);
    params->emplace_back("tcp_user_timeout", kTcpUserTimeoutMs);
    std::string options = "-c statement_timeout=" + std::to_string(limits_.statement.count());
    if (limits_.lock.count() > 0) {
        options += " -c lock_timeout=" + std::to_string(limits_.lock.count());
    }
    params->emplace_back("options", options);
    // Names the session in the server's session list (ConnectionApplicationName.h).
    if (std::string name = ConnectionApplicationName(); !name.empty()) {
        params->emplace_back("application_name", std::move(name));
    }
    ForgetLibpqEnvironment();
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : *params) {
        if (value.find('\0') != std::string::npos) {
            throw DbError(kDbErrorNumber,
                          "Connection string value of " + keyword + " holds a NUL byte");
        }
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname = 0: a database name is a name, never a second connection string.
    // The connection is made step by step, so that the wait is ours to bound.
    PgConnHandle connection(PQconnectStartParams(keywords.data(), values.data(), 0));
    if (!connection) {
        throw DbError(kDbErrorNumber, "Out of memory");
    }
    return connection;
}

void PgConnection::awaitSocket(bool forWrite, Deadline deadline, std::chrono::milliseconds limit) {
    const int socket = PQsocket(conn_.get());
    if (socket < 0) {
        unreachable(oneLine(PQerrorMessage(conn_.get())));
    }
    pollfd watched[2] = {{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0},
                         {wake_, POLLIN, 0}};
    const nfds_t count = wake_ >= 0 ? 2 : 1;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            unreachable("The database server did not answer within " + seconds(limit) + " s");
        }
        const int ready = ::poll(watched, count, static_cast<int>(left.count()));
        if (ready > 0 && watched[0].revents != 0) {
            return; // readable, writable, or an error that libpq reads next
        }
        if (ready > 0) {
            unreachable("The wait for the database server was stopped");
        }
        if (ready < 0 && errno != EINTR) {
            unreachable("Waiting for the database server failed");
        }
    }
}

void PgConnection::unreachable(const std::string& description) {
    conn_.reset();
    const bool opens = gate_ ? gate_->backoff().failed(SteadyClock::now()) : true;
    throw DbUnreachable(description, opens);
}

PGconn* PgConnection::live() {
    if (!usable()) {
        unreachable(conn_ ? oneLine(PQerrorMessage(conn_.get())) : "Connection lost");
    }
    return conn_.get();
}

PGresult* PgConnection::await() {
    const Deadline deadline = SteadyClock::now() + limits_.statement;
    PGconn* conn = conn_.get();
    for (int flushed = PQflush(conn); flushed != 0; flushed = PQflush(conn)) {
        if (flushed < 0) {
            unreachable(oneLine(PQerrorMessage(conn)));
        }
        awaitSocket(true, deadline, limits_.statement);
    }
    // Every result of the statement is read, so the connection is ready for the next one;
    // the last result is the statement's, as with PQexecParams.
    PGresult* last = nullptr;
    for (;;) {
        while (PQisBusy(conn)) {
            awaitSocket(false, deadline, limits_.statement);
            if (!PQconsumeInput(conn)) {
                PQclear(last);
                unreachable(oneLine(PQerrorMessage(conn)));
            }
        }
        PGresult* next = PQgetResult(conn);
        if (!next) {
            break;
        }
        PQclear(last);
        last = next;
    }
    if (!last && PQstatus(conn) != CONNECTION_OK) {
        unreachable(oneLine(PQerrorMessage(conn)));
    }
    return last;
}

PgResult PgConnection::exec(const SqlStatement& statement) {
    PGconn* conn = live();
    std::vector<const char*> values;
    values.reserve(statement.params.size());
    for (const auto& param : statement.params) {
        // A text value cannot hold a NUL; libpq would pass it cut there, storing another value.
        if (param && param->find('\0') != std::string::npos) {
            throw DbError(kDbErrorNumber, "Parameter $" + std::to_string(values.size() + 1) +
                                              " holds a NUL byte; the statement was not run");
        }
        values.push_back(param ? param->c_str() : nullptr);
    }
    if (!PQsendQueryParams(conn, statement.text.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0)) {
        const std::string message = oneLine(PQerrorMessage(conn));
        if (PQstatus(conn) != CONNECTION_OK) {
            unreachable(message);
        }
        throw DbError(kDbErrorNumber, message);
    }
    PgResult result(await());
    if (!result.ok()) {
        if (PQstatus(conn) != CONNECTION_OK) {
            unreachable(oneLine(PQerrorMessage(conn)));
        }
        throw DbError(kDbErrorNumber, result.errorMessage().empty() ? oneLine(PQerrorMessage(conn))
                                                                    : result.errorMessage());
    }
    return result;
}

void PgConnection::execBatch(const SqlBatch& batch) {
    if (batch.empty()) {
        return;
    }
    if (batch.size() == 1) {
        exec(batch.front());
        return;
    }
    exec("BEGIN");
    try {
        for (const auto& statement : batch) {
            exec(statement);
        }
        exec("COMMIT");
    } catch (const DbError&) {
        // A lost connection cannot roll back; the server drops the transaction with it.
        if (usable()) {
            try {
                exec("ROLLBACK");
            } catch (const DbError&) {
                // The statement's own failure is the one to report.
            }
        }
        throw;
    }
}

std::string PgConnection::quoteIdentifier(std::string_view name) {
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(live(), name.data(), name.size()), &PQfreemem);
    if (!quoted) {
        throw DbError(kDbErrorNumber, oneLine(PQerrorMessage(conn_.get())));
    }
    return quoted.get();
}

std::string PgConnection::quoteLiteral(std::string_view value) {
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeLiteral(live(), value.data(), value.size()), &PQfreemem);
    if (!quoted) {
        throw DbError(kDbErrorNumber, oneLine(PQerrorMessage(conn_.get())));
    }
    return quoted.get();
}

std::string PgResult::errorMessage() const {
    const char* primary = PQresultErrorField(result_.get(), PG_DIAG_MESSAGE_PRIMARY);
    return oneLine(primary ? primary : PQresultErrorMessage(result_.get()));
}

} // namespace lokmar
