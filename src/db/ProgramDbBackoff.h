#pragma once

#include "core/RetryBackoff.h"

namespace lokmar {

// The one back-off of the program's database: every timer of the window's thread (discovery,
// synchronisation, request broker, housekeeping) and the reply parser's writes open their
// connections through it (PgConnection's backoff constructor, ExecuteSQLNow), so an outage
// costs one bounded wait per retry for the whole program, not one per caller and tick.
RetryBackoff& ProgramDbBackoff();

} // namespace lokmar
