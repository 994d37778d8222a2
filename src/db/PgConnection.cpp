#include "db/PgConnection.h"

#include "db/LibpqEnvironment.h"
#include "db/OdbcConnectionString.h"

namespace lokmar {

namespace {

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

PgConnection::PgConnection(std::string_view connectionString) {
    const auto params = PgParamsFromConnectionString(connectionString);
    if (!params) {
        throw DbError(kDbErrorNumber, "Invalid connection string");
    }
    if (const std::string missing = MissingConnectionAttributes(*params); !missing.empty()) {
        throw DbError(kDbErrorNumber, "Connection string without " + missing);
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
    conn_.reset(PQconnectdbParams(keywords.data(), values.data(), 0));
    if (!conn_) {
        throw DbError(kDbErrorNumber, "Out of memory");
    }
    if (PQstatus(conn_.get()) != CONNECTION_OK) {
        throw DbError(kDbErrorNumber, oneLine(PQerrorMessage(conn_.get())));
    }
}

PgResult PgConnection::exec(const SqlStatement& statement) {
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
    PgResult result(PQexecParams(conn_.get(), statement.text.c_str(),
                                 static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0));
    if (!result.ok()) {
        throw DbError(kDbErrorNumber, result.errorMessage().empty()
                                          ? oneLine(PQerrorMessage(conn_.get()))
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
        PQclear(PQexec(conn_.get(), "ROLLBACK"));
        throw;
    }
}

std::string PgConnection::quoteIdentifier(std::string_view name) {
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(conn_.get(), name.data(), name.size()), &PQfreemem);
    if (!quoted) {
        throw DbError(kDbErrorNumber, oneLine(PQerrorMessage(conn_.get())));
    }
    return quoted.get();
}

std::string PgConnection::quoteLiteral(std::string_view value) {
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeLiteral(conn_.get(), value.data(), value.size()), &PQfreemem);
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
