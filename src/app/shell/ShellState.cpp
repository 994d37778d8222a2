/*
 * Holds the one ShellState, built on the first call and shared by reference.
 */
#include "app/shell/ShellState.h"

namespace lokmar {

ShellState& shellState() {
    static ShellState state;
    return state;
}

} // namespace lokmar
