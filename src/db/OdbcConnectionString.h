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
// The value always braced, "}" doubled.
std::string BracedOdbcValue(std::string_view value);

// The connection string as it may be shown: every password attribute (Pwd, Password) whole,
// braces included, replaced by "Pwd=****"; other attributes as parsed. A string that does not
// parse is not shown at all ("****"), since its password cannot be told apart.
std::string MaskConnectionPassword(std::string_view connectionString);

// libpq keyword/value pairs for PQconnectdbParams.
using PgConnectParams = std::vector<std::pair<std::string, std::string>>;

// Maps the attributes the program writes (Server, Port, Database, Uid, Pwd, and their usual
// aliases) to libpq keywords; the first occurrence of a keyword wins, as in ODBC. Driver and
// unknown keywords play no part. Adds the connect timeout, the client encoding and a password
// file that cannot exist.
std::optional<PgConnectParams> PgParamsFromConnectionString(std::string_view connectionString);

// The attributes a connection cannot go without that params lack or leave empty ("Server",
// "Database", "Uid"), joined by ", "; empty when all are there. libpq would fill them from the
// environment and reach a database nobody named.
std::string MissingConnectionAttributes(const PgConnectParams& params);

// Where libpq looks for a password the connection string does not give: a path that can never
// exist, so neither ~/.pgpass nor any other file supplies one (and, unlike /dev/null, libpq has
// nothing to warn about).
inline constexpr const char* kNoPasswordFile = "/dev/null/no-password-file";

// The client encoding of every connection. The program's text is one byte per character in a
// single-byte code page; LATIN1 maps each of the 256 bytes to one character, so every value
// reaches the database (which stores UTF-8, as the web application reads it) and comes back as
// the same bytes. Under UTF8 a single byte above 0x7F made a whole batch fail.
inline constexpr const char* kClientEncoding = "LATIN1";

// Seconds libpq waits for a server before giving up on a connection (PgConnection bounds the
// wait itself as well, to the millisecond).
inline constexpr int kConnectTimeoutSeconds = 2;

} // namespace lokmar
