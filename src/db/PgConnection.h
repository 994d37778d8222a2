#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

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

// One short-lived connection; closed when the object goes. Every operation of the database
// layer opens its own and lets it go before returning.
class PgConnection {
public:
    // Opens a connection on an ODBC-style connection string; throws DbError.
    explicit PgConnection(std::string_view connectionString);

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

private:
    struct Finish {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Finish> conn_;
};

} // namespace lokmar
