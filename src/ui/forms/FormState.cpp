/*
 * Holds the one life-state table, created zeroed, which reads as FormLoaded.
 */
#include "ui/forms/FormState.h"

namespace lokmar {

FormStateTable& FormState() {
    static FormStateTable table;
    return table;
}

} // namespace lokmar
