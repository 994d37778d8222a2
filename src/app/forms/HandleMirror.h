#pragma once

namespace lokmar {

class FormCommunication;
class HandleSync;

// The web bridge's work on the handle, plugged into the hidden forms' timers: the discovery and
// full poll on FormCheckHandle.Timer1, the synchronisation on FormDBControl.Timer1.

// One discovery tick; false when FormCheckHandle.Timer1 must stop.
bool RunHandleDiscoveryTick(bool closing);

// The program's synchronisation (manager identity), kept for the run so that the setHandle job
// can read how its writes went.
HandleSync& handleSync();

// Gives the buffer view the main window's words, queue and traffic list, and makes its Timer1
// run the synchronisation in the manager identity. Run before the buffer view first loads.
void InstallHandleMirror(FormCommunication& mainWindow);

} // namespace lokmar
