/*
 * Gives the database tests a direct way to prepare and inspect a database without going through
 * the code under test. Each function opens a connection of its own with the test wait limits, so
 * it sees only what other sessions have committed. Results come back as plain text that a test can
 * compare in one step, and a failing statement surfaces as DbError.
 */
#include "Catalogue.h"

#include "TestServer.h"

#include "db/PgConnection.h"

namespace lokmar::test {

std::string DumpCatalogue(const std::string& connectionString, const std::string& owner) {
    PgConnection connection(connectionString, kTestWaitLimits);
    const PgResult tables =
        connection.exec("SELECT tablename, tableowner FROM pg_tables WHERE schemaname = 'public' "
                        "ORDER BY tablename");
    std::string dump;
    for (int t = 0; t < tables.rows(); ++t) {
        const std::string table = tables.value(t, 0);
        const std::string tableOwner = tables.value(t, 1);
        // Lists each constraint as name(columns). conkey holds column numbers in key order, and
        // WITH ORDINALITY keeps that order through the join, so a key on (b, a) is written "b,a"
        // even if a comes first in the table. quote_ident is needed because the cast to regclass
        // would otherwise fold capitals to lower case.
        const PgResult keys = connection.exec(
            {"SELECT c.conname || '(' || (SELECT string_agg(a.attname, ',' ORDER BY k.ord) "
             "FROM unnest(c.conkey) WITH ORDINALITY k(attnum, ord) JOIN pg_attribute a "
             "ON a.attrelid = c.conrelid AND a.attnum = k.attnum) || ')' "
             "FROM pg_constraint c WHERE c.conrelid = ('public.' || quote_ident($1))::regclass "
             "ORDER BY c.conname",
             {table}});
        std::string keyText;
        for (int k = 0; k < keys.rows(); ++k) {
            keyText += (k ? " " : "") + keys.value(k, 0);
        }
        dump += "table " + table + " owner=" + (tableOwner == owner ? "OWNER" : tableOwner) +
                " key=" + keyText + "\n";
        // A column's description is found by three values: the catalogue it belongs to, the
        // table's oid and the column number. The catalogue is part of the condition because oids
        // are unique only within one catalogue.
        const PgResult columns = connection.exec(
            {"SELECT c.ordinal_position, c.column_name, c.data_type, "
             "c.character_maximum_length, c.is_nullable, "
             "(SELECT d.description FROM pg_description d "
             " WHERE d.classoid = 'pg_class'::regclass "
             " AND d.objoid = ('public.' || quote_ident(c.table_name))::regclass "
             " AND d.objsubid = c.ordinal_position) "
             "FROM information_schema.columns c "
             "WHERE c.table_schema = 'public' AND c.table_name = $1 ORDER BY c.ordinal_position",
             {table}});
        for (int c = 0; c < columns.rows(); ++c) {
            // A column line looks like "  2 card_id character varying(20) NOT NULL -- text"; the
            // last two parts appear only for a column that refuses NULL and for one that has a
            // description.
            dump += "  " + columns.value(c, 0) + " " + columns.value(c, 1) + " " +
                    columns.value(c, 2) + "(" + columns.value(c, 3) + ")" +
                    (columns.value(c, 4) == "NO" ? " NOT NULL" : "") +
                    (columns.isNull(c, 5) ? "" : " -- " + columns.value(c, 5)) + "\n";
        }
    }
    return dump;
}

void RunSql(const std::string& connectionString, const std::string& sql) {
    PgConnection connection(connectionString, kTestWaitLimits);
    // Simple-query protocol: several statements in one text are fine for set-up.
    PgResult result(PQexec(connection.native(), sql.c_str()));
    // One check covers the whole text: PQexec stops at the first statement that fails and returns
    // that error, otherwise the result of the last statement. Statements sent together also form
    // one transaction unless the text holds its own BEGIN or COMMIT, so a failed set-up leaves
    // nothing half done.
    if (!result.ok()) {
        throw DbError(kDbErrorNumber, result.errorMessage());
    }
}

std::string QueryValue(const std::string& connectionString, const std::string& sql) {
    PgConnection connection(connectionString, kTestWaitLimits);
    const PgResult result = connection.exec(sql);
    if (result.rows() == 0) {
        return "<none>";
    }
    return result.isNull(0, 0) ? "<null>" : result.value(0, 0);
}

std::string StatementsWaitingForALock(const std::string& connectionString,
                                      const std::string& fragment) {
    PgConnection connection(connectionString, kTestWaitLimits);
    // strpos takes the fragment literally, so "%" and "_" in it match only themselves, unlike in
    // LIKE. As a parameter the fragment does not become part of this statement's own text.
    return connection
        .exec({"SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname "
               "= current_database() AND strpos(query, $1) > 0",
               {fragment}})
        .value(0, 0);
}

std::string QueryRows(const std::string& connectionString, const std::string& sql) {
    PgConnection connection(connectionString, kTestWaitLimits);
    const PgResult result = connection.exec(sql);
    std::string text;
    for (int r = 0; r < result.rows(); ++r) {
        for (int c = 0; c < result.columns(); ++c) {
            // NULL is written out so that it differs from an empty field. A "|" inside a value is
            // not escaped, so expected texts should avoid such data.
            text += (c ? "|" : "") + (result.isNull(r, c) ? "<null>" : result.value(r, c));
        }
        text += "\n";
    }
    return text;
}

} // namespace lokmar::test
