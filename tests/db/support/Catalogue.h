#pragma once

#include <string>

namespace lokmar::test {

// The public tables of a database as the server's catalogue describes them (pg_tables,
// information_schema.columns, pg_description, pg_constraint), in the text form of
// tests/db/server/expected_schema.txt, the table owner written as OWNER when it is owner.
std::string DumpCatalogue(const std::string& connectionString, const std::string& owner);

// Runs statements as they stand (test set-up only).
void RunSql(const std::string& connectionString, const std::string& sql);
// The first field of the first row, or "<none>" without a row, "<null>" for NULL.
std::string QueryValue(const std::string& connectionString, const std::string& sql);
// All rows, fields joined by "|", rows by "\n", in the statement's order.
std::string QueryRows(const std::string& connectionString, const std::string& sql);
// How many statements of this database wait for a lock another session holds, of those whose
// text holds fragment (all when empty), as text ("0", "1", ...). Other tests share the server:
// their statements are never counted.
std::string StatementsWaitingForALock(const std::string& connectionString,
                                      const std::string& fragment = "");

} // namespace lokmar::test
