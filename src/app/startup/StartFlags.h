#pragma once

#include <string>

namespace lokmar {

struct AppPaths;

// Restart.ini and the backup Setting.ini are rewritten by other programs too (the starter, the
// backup engine): every write here takes the file's lock. The marks of one start or one close
// share one bounded wait for the locks. Each answers true when every mark reached the disk; a
// mark that did not is logged (error log and standard error) and the program carries on.

// The start marks of section Restart of Restart.ini that the starter reads: a start in
// progress, in this order StartOK "0", RestartFlag "0", SelfCloseOK "0", Stage "1".
bool WriteStartFlags(const std::string& restartIniPath);

// The main window has finished its load: StartOK "1".
bool MarkStartOK(const std::string& restartIniPath);

// The shutdown marks: SelfCloseOK "0", StartOK "0", then Stage "3" for a restart or "2" for a
// shutdown. A manager also raises the backup engine's Close flag in the backup Setting.ini,
// before and after the stage.
bool WriteShutdownFlags(const AppPaths& paths, bool managerIdentity, bool restart);

// Asks a running manager to open the web application: OpenBrowserNow "1" in section UI.
bool MarkOpenBrowserNow(const std::string& cacheIniPath);

} // namespace lokmar
