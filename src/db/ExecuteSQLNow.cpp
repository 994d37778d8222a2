/*
 * Runs one batch on a connection that lives for this call; a failed connect and a failed statement
 * both end as 0.
 */
#include "db/ExecuteSQLNow.h"

#include "core/AppSettings.h"
#include "db/DbGate.h"

namespace lokmar {

std::int32_t ExecuteSQLNow(const SqlBatch& batch, const std::string& connectionString) {
    if (appSettings().optLiteModeNoDB == 1) {
        return 1;
    }
    try {
        PgConnection connection(connectionString, ProgramDbGate());
        connection.execBatch(batch);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace lokmar
