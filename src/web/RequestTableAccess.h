#pragma once

#include "db/DatabaseJob.h"
#include "web/RequestTable.h"

#include <exception>
#include <functional>

namespace lokmar {

// Runs work on the broker's table and tells done its outcome (no exception when it ran) on the
// broker's thread. Work given later runs later.
using RequestTableAccess = std::function<void(std::function<void(RequestTable&)> work,
                                              std::function<void(std::exception_ptr)> done)>;
// On the runner's connection (the program's: its database thread), lent to the table.
RequestTableAccess AccessTableThrough(RequestTable& table, DatabaseJobRunner runner);

} // namespace lokmar
