#pragma once

namespace lokmar {

class CommandQueue;

// The manager identity's bridge to the web application, as the program runs it: the request
// broker on FormDBControl.Timer2, the handle reads and the setHandle acceptance it uses. It
// lives from the main window's load to its unload and works on that window's queue.

// Builds the bridge on the main window's queue (both identities; only the manager serves).
void InstallWebBridge(CommandQueue& queue);
// Drops the bridge: its statements still waiting run once each (an answer due at the close
// reaches its row), then its database thread ends; the timers find nothing to do afterwards.
void RemoveWebBridge();

// One tick of the setHandle job; false when FormCheckHandle.Timer2 must stop.
bool RunSetHandleJobTick(bool closing);

// One tick of the worker form's housekeeping; false when FormCheckHandle.Timer4 must stop.
bool RunHousekeepingTick(bool closing);

// One tick of the request broker, when the bridge is installed.
void RunRequestBrokerTick();

} // namespace lokmar
