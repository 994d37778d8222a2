#pragma once

namespace lokmar {

// A termination request from outside (SIGTERM, SIGINT): the program closes the way its main
// window closes when the system closes it, so every form runs its unload handlers. Before the
// main window exists, every form is unloaded.
void CloseProgramOnRequest();

} // namespace lokmar
