#include "db/ServerAdmin.h"

#include "db/AdminConnection.h"
#include "db/LoginRoleRights.h"
#include "db/OdbcConnectionString.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "platform/AsciiCase.h"

#include <memory>

namespace lokmar {

namespace {

std::string CommaList(const PgResult& rows) {
    std::string list;
    for (int row = 0; row < rows.rows(); ++row) {
        list += "," + rows.value(row, 0);
    }
    return list;
}

// The password as the server stores it (SCRAM-SHA-256 verifier), computed on the client, so
// the clear password never appears in a statement or the server's log.
std::string ScramVerifier(PgConnection& connection, const std::string& role,
                          const std::string& password) {
    std::unique_ptr<char, decltype(&PQfreemem)> verifier(
        PQencryptPasswordConn(connection.native(), password.c_str(), role.c_str(), "scram-sha-256"),
        &PQfreemem);
    if (!verifier) {
        throw DbError(kDbErrorNumber, PQerrorMessage(connection.native()));
    }
    return verifier.get();
}

// The name of a database the server holds that equals name without regard to case, or "".
std::string ExistingDatabase(PgConnection& connection, const std::string& name) {
    const PgResult rows = connection.exec(
        {"SELECT datname FROM pg_catalog.pg_database WHERE lower(datname) = lower($1)", {name}});
    return rows.rows() > 0 ? rows.value(0, 0) : std::string();
}

// The program and the web application log in with this role and need no more than their own
// database, which the role owns. Without CREATEROLE it cannot grant itself a built-in role such
// as pg_execute_server_program (commands run as the server's account); without CREATEDB it
// cannot fill the server with databases.
void CreateRole(PgConnection& connection, const std::string& role, const std::string& password) {
    connection.exec("CREATE ROLE " + connection.quoteIdentifier(role) + " LOGIN PASSWORD " +
                    connection.quoteLiteral(ScramVerifier(connection, role, password)) +
                    " INHERIT NOCREATEDB NOCREATEROLE");
}

// The server gives a database only to a role its giver may act as. A superuser may act as every
// role; a maintenance login with CREATEDB CREATEROLE is not even a member of the role it has
// just made, and CREATEROLE is what lets it join it. From PostgreSQL 16 on a membership may
// lack the right to act as the role (SET), so that right is what is asked for there.
void JoinRoleUnlessMember(PgConnection& connection, const std::string& role) {
    const bool member = connection
                            .exec({"SELECT 1 WHERE pg_catalog.pg_has_role(current_user, $1::name, "
                                   "CASE WHEN current_setting('server_version_num')::int >= 160000 "
                                   "THEN 'SET' ELSE 'MEMBER' END)",
                                   {role}})
                            .rows() > 0;
    if (!member) {
        connection.exec("GRANT " + connection.quoteIdentifier(role) + " TO CURRENT_USER");
    }
}

// The wizard's refusal of a login role name, or "" (myDBCheckLoginRole).
std::string LoginRoleRefusal(PgConnection& connection, const std::string& role) {
    if (LowerAscii(role).rfind("pg_", 0) == 0) {
        return "Error : User name [" + role +
               "] begins with \"pg_\", which the database server keeps for its own roles!";
    }
    const PgResult rows =
        connection.exec({"SELECT rolcanlogin FROM pg_catalog.pg_roles WHERE rolname = $1", {role}});
    if (rows.rows() > 0 && rows.value(0, 0) != "t") {
        return "Error : User name [" + role + "] is a role that cannot log in!";
    }
    if (const std::string right = ExcessLoginRoleRight(connection, role); !right.empty()) {
        return "Error : User name [" + role + "] " + right +
               ", more rights than the application may have!";
    }
    return {};
}

} // namespace

std::string myDBConnect(const DbLogin& login, const MessageSink& show) {
    const std::string result = WithAdminConnection(login, ", myDBConnect", [](PgConnection& c) {
        ReadTableCatalogue(c);
        return std::string();
    });
    if (!result.empty() && show) {
        // The connection shown, then the server's reason for refusing it.
        show(login.driver + ", ConnStr=" + MaskConnectionPassword(AdminConnectionTemplate(login)) +
             "\n" + result);
    }
    return result;
}

std::string myDBgetDatabases(const DbLogin& login) {
    return WithAdminConnection(login, ", myDBgetDatabases", [](PgConnection& connection) {
        const PgResult databases =
            connection.exec("SELECT datname FROM pg_catalog.pg_database ORDER BY oid");
        const PgResult roles =
            connection.exec("SELECT rolname FROM pg_catalog.pg_roles ORDER BY oid");
        return CommaList(databases) + "/" + CommaList(roles);
    });
}

std::string myDBCheckLoginRole(const DbLogin& login, const std::string& newRole) {
    return WithAdminConnection(login, ", myDBCheckLoginRole", [&](PgConnection& connection) {
        return LoginRoleRefusal(connection, newRole);
    });
}

std::string myDBSchema(const DbLogin& login, const std::string& newDatabase,
                       const std::string& newRole, const std::string& newPassword,
                       short recreateRole, CreatedDatabases& createdThisRun) {
    return WithAdminConnection(login, ",myDBSchema", [&](PgConnection& connection) {
        if (std::string refused = LoginRoleRefusal(connection, newRole); !refused.empty()) {
            return refused;
        }
        const std::string database = connection.quoteIdentifier(newDatabase);
        const std::string role = connection.quoteIdentifier(newRole);
        // Only a database this run made itself may go; anyone else's stays untouched.
        const std::string existing = ExistingDatabase(connection, newDatabase);
        if (!existing.empty()) {
            if (!createdThisRun.count(existing)) {
                throw DbError(kDbErrorNumber,
                              "database \"" + existing + "\" already exists and is not dropped");
            }
            connection.exec("DROP DATABASE IF EXISTS " + connection.quoteIdentifier(existing));
            createdThisRun.erase(existing);
        }
        const bool roleExists =
            connection.exec({"SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1", {newRole}})
                .rows() > 0;
        if (roleExists && recreateRole >= 1) {
            connection.exec("DROP ROLE IF EXISTS " + role);
        }
        if (!roleExists || recreateRole >= 1) {
            CreateRole(connection, newRole, newPassword);
        }
        JoinRoleUnlessMember(connection, newRole);
        // Each of these is one statement outside any transaction block, as the server demands.
        connection.exec("CREATE DATABASE " + database + " WITH OWNER = " + role +
                        " CONNECTION LIMIT = -1");
        createdThisRun.insert(newDatabase);
        return std::string();
    });
}

} // namespace lokmar
