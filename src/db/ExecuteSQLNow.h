#pragma once

#include <cstdint>
#include <string>

#include "db/PgConnection.h"

namespace lokmar {

// Runs the statements, each with its bound parameters, in one transaction on a connection of
// its own. 1 when all ran, 0 on any failure (nothing shown, nothing logged, nothing of the batch
// kept). Its connection goes through ProgramDbGate(): while the database is out, it returns 0
// at once until the next try is due. In the utility identity (optLiteModeNoDB = 1) it returns 1 at
// once and touches no database.
std::int32_t ExecuteSQLNow(const SqlBatch& batch, const std::string& connectionString);

} // namespace lokmar
