#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/PgConnection.h"

namespace lokmar {

// The database shared with the web application, as data: every table, column, key and comment
// is written once here; the create statements, the table checks and the monthly archive tables
// are all derived from it.
struct ColumnDef {
    std::string_view name;
    int length; // character varying(length)
    bool notNull;
    std::string_view comment; // empty: no comment stored
};

struct TableDef {
    char letter; // TableLetters: A-L
    std::string_view name;
    std::vector<ColumnDef> columns;
    std::vector<std::string_view> primaryKey;

    const ColumnDef* findColumn(std::string_view column) const;
};

// The twelve base tables in the order of their letters A-L.
const std::vector<TableDef>& BaseTables();
const TableDef* FindBaseTable(std::string_view name);

// The order in which myDBTest looks for the tables.
const std::vector<std::string_view>& TableCheckOrder();

// The statements that create a table with the columns of def under tableName (a base table, or
// a monthly archive table such as tbevent_201304): create with key "<tableName>_pkey" and OIDS
// false, then the owner, then (when withComments) one comment per commented column.
SqlBatch CreateTableBatch(PgConnection& connection, const TableDef& def, std::string_view tableName,
                          std::string_view owner, bool withComments);

// Lower-case names of the ordinary tables the connection sees, in catalogue order.
std::vector<std::string> ReadTableCatalogue(PgConnection& connection);

} // namespace lokmar
