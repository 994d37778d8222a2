#pragma once

namespace lokmar {

class ConnectedHandleStore;
class HandleSync;

// The web bridge's work on the handle, plugged into the hidden forms' timers: the discovery and
// full poll on FormCheckHandle.Timer1, the synchronisation on FormDBControl.Timer1.

// The reply parser's single-value writes in the manager identity; null in the utility identity.
ConnectedHandleStore* connectedHandleStore();

// The connect action's emptying of tbhandle_connected and tbcomlog (manager identity), queued
// behind the mirror's writes.
void EmptyConnectedTablesOnConnect();

// One discovery tick; false when FormCheckHandle.Timer1 must stop.
bool RunHandleDiscoveryTick(bool closing);

// The program's synchronisation (manager identity), kept for the run so that the setHandle job
// can read how its writes went.
HandleSync& handleSync();

// Makes the buffer view's Timer1 run the synchronisation in the manager identity.
void InstallHandleSync();

} // namespace lokmar
