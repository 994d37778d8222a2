#pragma once

#include <string>

namespace lokmar {

class PgConnection;

// The program and the web application log in with one role that needs no more than the
// database it owns. A role with more would give the web application, and whoever reads its
// password from the web server's files, the run of the server: a superuser or a member of
// pg_execute_server_program runs commands as the server's account (COPY ... TO PROGRAM).

// What an existing role holds beyond that, as it is shown to the user ("has SUPERUSER", "is a
// member of pg_read_server_files"), the first found in this order: the server's bootstrap
// superuser (oid 10, whatever its name), SUPERUSER, CREATEROLE, REPLICATION, BYPASSRLS, then
// membership, direct or through other roles, of pg_execute_server_program,
// pg_read_server_files, pg_write_server_files, pg_read_all_data, pg_write_all_data. CREATEDB
// is no such right. Empty when the role holds none of them or does not exist.
std::string ExcessLoginRoleRight(PgConnection& connection, const std::string& role);

} // namespace lokmar
