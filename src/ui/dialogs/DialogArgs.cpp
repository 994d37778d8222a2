/*
 * Holds the one argument record, created on first use and shared by all callers.
 */
#include "ui/dialogs/DialogArgs.h"

namespace lokmar {

DialogArgsRecord& DialogArgs() {
    static DialogArgsRecord record;
    return record;
}

} // namespace lokmar
