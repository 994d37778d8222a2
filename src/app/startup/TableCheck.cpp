#include "app/startup/TableCheck.h"

#include "core/Ini.h"
#include "db/PgConnection.h"
#include "db/Schema.h"

#include <algorithm>

namespace lokmar {

bool CheckRequiredTablesForSection(const std::string& section,
                                   const std::string& dbConnectIniPath) {
    try {
        const std::string connectionString =
            ReadIniText(section, "ConnectionString", dbConnectIniPath);
        PgConnection connection(connectionString);
        const auto catalogue = ReadTableCatalogue(connection);
        return std::all_of(BaseTables().begin(), BaseTables().end(), [&](const TableDef& table) {
            return std::find(catalogue.begin(), catalogue.end(), table.name) != catalogue.end();
        });
    } catch (...) {
        return false;
    }
}

} // namespace lokmar
