/*
 * Holds the table definitions as constant data and turns them into SQL. Small builder functions
 * supply column lists that several tables share, and buildBaseTables assembles them once into a
 * list that lives as long as the program. Lookups return pointers into that list. CreateTableBatch
 * only composes statements and leaves running them to its caller, while ReadTableCatalogue asks
 * the server which tables exist. Its lower-case result can be compared directly with the names in
 * the definitions.
 */
#include "db/Schema.h"

#include "platform/AsciiCase.h"

#include <algorithm>

namespace lokmar {

namespace {

// The three texts that differ between tbhandle and tbhandle_connected come in as arguments.
// ColumnDef keeps views and not copies, so callers must pass text that outlives the table list,
// such as string literals.
std::vector<ColumnDef> handleColumns(std::string_view antennaComment,
                                     std::string_view locationComment,
                                     std::string_view field11Comment) {
    return {
        {"handle_id", 50, true, "unique handle_id"},
        {"field_data_2", 50, false, antennaComment},
        {"field_data_3", 50, false, "model_name(16)"},
        {"field_data_4", 50, false, "serial_no(16)"},
        {"field_data_5", 50, false, "handle_name(16)"},
        {"field_data_6", 50, false, locationComment},
        {"field_data_7", 50, false, "handle_zone(16)"},
        {"field_data_8", 50, false, "binded_rack_name(16)"},
        {"field_data_9", 50, false, "last_modified_time(16)"},
        {"field_data_10", 50, false, "config_password(8)"},
        {"field_data_11", 50, false, field11Comment},
        {"sensor_mode", 50, false, "door sensor mode, Normal Open(NO), Normal Close(NC)"},
        {"master_card", 50, false, "master card_id list, split by comma char, (empty=disable)"},
    };
}

// Shared by tbuser and tbmaster, so a column added here changes both. Only card_id is NOT NULL,
// and no column has a comment, so their create batches hold just the create and owner statements.
std::vector<ColumnDef> cardHolderColumns() {
    std::vector<ColumnDef> columns{{"card_id", 50, true, ""}};
    for (std::string_view name : {"first_name", "last_name", "staff_no", "tel_no", "mobile_no",
                                  "email", "dept", "job_title", "photo_id", "to_be_delete"}) {
        columns.push_back({name, 50, false, ""});
    }
    return columns;
}

// Shared by both link tables. All three columns are NOT NULL because together they form the
// primary key (linkKey in buildBaseTables): one card may appear on many handles and at several
// addresses, but each combination only once.
std::vector<ColumnDef> linkColumns() {
    return {
        {"card_id", 50, true, "registered card_id(8)"},
        {"handle_id", 50, true, "handle unique id(16)"},
        {"card_address", 50, true, "address(2) of card_id is registered"},
    };
}

// Gives request_response and transaction_history identical columns in the same order. Request and
// response take up to 1000 characters, the others 50.
std::vector<ColumnDef> transactionColumns() {
    return {
        {"transaction_id", 50, true, ""},         {"transaction_time", 50, false, ""},
        {"transaction_request", 1000, false, ""}, {"transaction_response", 1000, false, ""},
        {"transaction_stage", 50, false, ""},     {"transaction_from", 50, false, ""},
    };
}

// Extends the 13 handle columns with card_data as the 14th, so a change in handleColumns reaches
// this table too.
std::vector<ColumnDef> connectedHandleColumns() {
    auto columns = handleColumns("antena_type(1) + reserved(15), 0:MiFARE, 1:Proximity",
                                 "handle_location(16)", "reserved(16)");
    columns.push_back({"card_data", 1000, false, "-- card_id list, split by comma char."});
    return columns;
}

std::vector<TableDef> buildBaseTables() {
    const std::vector<std::string_view> linkKey{"card_id", "handle_id", "card_address"};
    return {
        {'A',
         "tbhandle",
         handleColumns("antena_type(1), MiFARE or Proximity", "handle_location(16), front or rear",
                       "ABCD"),
         {"handle_id"}},
        {'B', "tbuser", cardHolderColumns(), {"card_id"}},
        {'C', "linkcardtohandle", linkColumns(), linkKey},
        {'D',
         "tblogin",
         {{"login_id", 50, true, ""},
          {"login_name", 50, false, "www login name(8)"},
          {"login_pass", 50, false, "www login password(8)"}},
         {"login_id"}},
        {'E', "tbhandle_connected", connectedHandleColumns(), {"handle_id"}},
        {'F',
         "tbevent",
         {{"event_id", 50, true, ""},
          {"event_time", 50, false, ""},
          {"event_type", 50, false, ""},
          {"description", 1000, false, ""},
          {"extradata1", 50, false, ""},
          {"extradata2", 50, false, ""},
          {"extradata3", 50, false, ""}},
         {"event_id"}},
        {'G', "request_response", transactionColumns(), {"transaction_id"}},
        {'H', "transaction_history", transactionColumns(), {"transaction_id"}},
        {'I',
         "tbcomlog",
         {{"com_io_id", 50, true, ""},
          {"com_time", 50, false, ""},
          {"input", 50, false, ""},
          {"output", 50, false, ""}},
         {"com_io_id"}},
        {'J', "tbmaster", cardHolderColumns(), {"card_id"}},
        {'K', "linkmastertohandle", linkColumns(), linkKey},
        {'L',
         "tbconnection_status",
         {{"handle_id", 50, true, "the handle unique id of connecting handle(16)"},
          {"com_port", 50, false, ""},
          {"status", 50, false, "the status, pending, connected, disconnected"}},
         {"handle_id"}},
    };
}

} // namespace

// Compares exactly, including case. The pointer refers into this object's columns, so it lasts
// only while the TableDef lives and its columns stay unchanged; nullptr means no such column.
const ColumnDef* TableDef::findColumn(std::string_view column) const {
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const ColumnDef& c) { return c.name == column; });
    return it == columns.end() ? nullptr : &*it;
}

const std::vector<TableDef>& BaseTables() {
    // Built on the first call, and C++ makes that initialisation happen once even with several
    // threads. The list is const, so pointers from FindBaseTable stay valid.
    static const std::vector<TableDef> tables = buildBaseTables();
    return tables;
}

// Matches the base name exactly and returns nullptr otherwise. An archive name such as
// tbevent_201304 is therefore not found; look up tbevent and pass the archive name to
// CreateTableBatch.
const TableDef* FindBaseTable(std::string_view name) {
    const auto& tables = BaseTables();
    const auto it = std::find_if(tables.begin(), tables.end(),
                                 [&](const TableDef& t) { return t.name == name; });
    return it == tables.end() ? nullptr : &*it;
}

// Decides which table is named when several are missing. It is kept apart from BaseTables, so a
// new base table must be entered here too or myDBTest will not look for it.
const std::vector<std::string_view>& TableCheckOrder() {
    static const std::vector<std::string_view> order{
        "linkcardtohandle",
        "request_response",
        "tbcomlog",
        "tbevent",
        "tbhandle",
        "tbhandle_connected",
        "tblogin",
        "tbuser",
        "transaction_history",
        "linkmastertohandle",
        "tbmaster",
        "tbconnection_status",
    };
    return order;
}

// Uses the connection only for quoting; nothing runs here. The statements depend on each other in
// order, since owner and comments need the table to exist, so run them through execBatch, which
// leaves no half-made table after a failure.
SqlBatch CreateTableBatch(PgConnection& connection, const TableDef& def, std::string_view tableName,
                          std::string_view owner, bool withComments) {
    const std::string table = connection.quoteIdentifier(tableName);
    std::string create = "CREATE TABLE " + table + " (";
    // Every column ends with a comma and a space, even the last, because the key constraint
    // follows. For tbcomlog the text starts: CREATE TABLE "tbcomlog" ("com_io_id" character
    // varying(50) NOT NULL, "com_time" character varying(50), and so on.
    for (const auto& column : def.columns) {
        create += connection.quoteIdentifier(column.name) + " character varying(" +
                  std::to_string(column.length) + ")" + (column.notNull ? " NOT NULL" : "") + ", ";
    }
    // The constraint name comes from tableName and not def.name, so an archive table gets its own,
    // such as tbevent_201304_pkey. The suffix is added before quoting, so that the whole name is
    // one identifier.
    create += "CONSTRAINT " + connection.quoteIdentifier(std::string(tableName) + "_pkey") +
              " PRIMARY KEY (";
    // The separator goes before every key column but the first. def must have at least one key
    // column, otherwise the parentheses would stay empty.
    for (std::size_t i = 0; i < def.primaryKey.size(); ++i) {
        create += (i ? ", " : "") + connection.quoteIdentifier(def.primaryKey[i]);
    }
    create += ")) WITH (OIDS=FALSE)";

    SqlBatch batch{{create, {}},
                   {"ALTER TABLE " + table + " OWNER TO " + connection.quoteIdentifier(owner), {}}};
    // Columns with an empty comment get no statement. tbconnection_status has comments on two of
    // its three columns, so its batch holds four statements: create, owner and two comments.
    if (withComments) {
        for (const auto& column : def.columns) {
            if (!column.comment.empty()) {
                // COMMENT takes no parameters; the comments are the program's own constants.
                batch.push_back({"COMMENT ON COLUMN " + table + "." +
                                     connection.quoteIdentifier(column.name) + " IS " +
                                     connection.quoteLiteral(column.comment),
                                 {}});
            }
        }
    }
    return batch;
}

std::vector<std::string> ReadTableCatalogue(PgConnection& connection) {
    // Ordinary tables that unqualified names reach; views, system and other sessions' temporary
    // tables do not count.
    const PgResult result =
        connection.exec("SELECT c.relname FROM pg_catalog.pg_class c "
                        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
                        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                        "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%' "
                        "ORDER BY n.nspname, c.relname");
    std::vector<std::string> names;
    for (int row = 0; row < result.rows(); ++row) {
        // Folded to lower case so that names compare equal to the lower-case ones in BaseTables
        // and TableCheckOrder. With no matching table the loop does not run and the list is empty.
        names.push_back(LowerAscii(result.value(row, 0)));
    }
    return names;
}

} // namespace lokmar
