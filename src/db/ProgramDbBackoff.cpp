/*
 * Builds the shared back-off on the first call and hands out that same object afterwards.
 */
#include "db/ProgramDbBackoff.h"

namespace lokmar {

RetryBackoff& ProgramDbBackoff() {
    static RetryBackoff backoff;
    return backoff;
}

} // namespace lokmar
