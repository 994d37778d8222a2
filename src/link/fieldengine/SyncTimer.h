#pragma once

#include "link/engine/ProgramWords.h"

namespace lokmar {

// One tick of the buffer view's synchronisation timer (Timer1) in the utility identity, which
// keeps no database: a finished full read returns to idle, and a setHandle job whose last
// read-back arrived is finished. The manager identity writes the database rows instead.
void SyncTimerTickWithoutDatabase(LinkWords& words);

} // namespace lokmar
