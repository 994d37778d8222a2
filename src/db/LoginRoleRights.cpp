#include "db/LoginRoleRights.h"

#include "db/PgConnection.h"

#include <iterator>

namespace lokmar {

namespace {

// A column of the role's row in the statement below, and how a right it shows is named.
struct RoleAttribute {
    const char* column;
    const char* shown;
};

constexpr RoleAttribute kRefusedAttributes[] = {
    {"oid = 10", "is the database server's bootstrap superuser"},
    {"rolsuper", "has SUPERUSER"},
    {"rolcreaterole", "has CREATEROLE"},
    {"rolreplication", "has REPLICATION"},
    {"rolbypassrls", "has BYPASSRLS"},
};

// Built-in roles whose members read or write any file or table, or run commands, as the server.
constexpr const char* kRefusedBuiltInRoles[] = {
    "pg_execute_server_program", "pg_read_server_files", "pg_write_server_files",
    "pg_read_all_data",          "pg_write_all_data",
};

std::string BuiltInRolesArray() {
    std::string array = "{";
    for (const char* name : kRefusedBuiltInRoles) {
        array += std::string(array.size() > 1 ? "," : "") + name;
    }
    return array + "}";
}

// One row for an existing role: a column per attribute, then for each built-in role "t" or "f"
// whether the role is a member of it, directly or through the roles it is a member of (the walk
// follows pg_auth_members, so it needs no built-in role the server may lack).
std::string RightsStatement() {
    std::string columns;
    for (const RoleAttribute& attribute : kRefusedAttributes) {
        columns += std::string(attribute.column) + ", ";
    }
    return "WITH RECURSIVE candidate AS (SELECT * FROM pg_catalog.pg_roles WHERE rolname = $1), "
           "joined (roleid) AS (SELECT m.roleid FROM pg_catalog.pg_auth_members m JOIN candidate "
           "c ON m.member = c.oid UNION SELECT m.roleid FROM pg_catalog.pg_auth_members m JOIN "
           "joined j ON m.member = j.roleid) SELECT " +
           columns +
           "ARRAY(SELECT EXISTS (SELECT 1 FROM joined j JOIN pg_catalog.pg_roles b ON b.oid = "
           "j.roleid WHERE b.rolname = wanted) FROM unnest($2::text[]) WITH ORDINALITY AS "
           "w (wanted, place) ORDER BY place) FROM candidate";
}

} // namespace

std::string ExcessLoginRoleRight(PgConnection& connection, const std::string& role) {
    const PgResult row = connection.exec({RightsStatement(), {role, BuiltInRolesArray()}});
    if (row.rows() == 0) {
        return {};
    }
    int column = 0;
    for (const RoleAttribute& attribute : kRefusedAttributes) {
        if (row.value(0, column++) == "t") {
            return attribute.shown;
        }
    }
    // "{f,t,f,f,f}": one letter per built-in role, in the order asked.
    const std::string memberships = row.value(0, column);
    for (std::size_t i = 0; i < std::size(kRefusedBuiltInRoles); ++i) {
        if (1 + 2 * i < memberships.size() && memberships[1 + 2 * i] == 't') {
            return std::string("is a member of ") + kRefusedBuiltInRoles[i];
        }
    }
    return {};
}

} // namespace lokmar
