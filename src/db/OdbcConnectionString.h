#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lokmar {

// One attribute of an ODBC-style connection string, as written ("Pwd", "p;w").
struct OdbcAttribute {
    std::string keyword;
    std::string value;
};

// Splits "Key=value;Key={braced;value};" by the ODBC rules: attributes end at ";", a value that
// starts with "{" runs to the matching "}" and may hold ";", "=" and "}}" (one "}"). Keywords
// are trimmed; values are kept as written. Returns nothing for a malformed string (unterminated
// brace, attribute without "=", text after a closing brace).
std::optional<std::vector<OdbcAttribute>> ParseOdbcConnectionString(std::string_view text);

// Writes a value so that ParseOdbcConnectionString gives it back unchanged: braced, with "}"
// doubled, when it holds a delimiter or starts with a blank or "{"; as it is otherwise.
std::string QuoteOdbcValue(std::string_view value);

// libpq keyword/value pairs for PQconnectdbParams.
using PgConnectParams = std::vector<std::pair<std::string, std::string>>;

// Maps the attributes the program writes (Server, Port, Database, Uid, Pwd, and their usual
// aliases) to libpq keywords; the first occurrence of a keyword wins, as in ODBC. Driver and
// unknown keywords play no part. Adds the connect timeout and the client encoding.
std::optional<PgConnectParams> PgParamsFromConnectionString(std::string_view connectionString);

// Seconds libpq waits for a server before giving up on a connection.
inline constexpr int kConnectTimeoutSeconds = 10;

} // namespace lokmar
