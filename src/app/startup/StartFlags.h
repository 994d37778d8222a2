#pragma once

#include <string>

namespace lokmar {

// The start marks of section Restart of Restart.ini that the starter reads: a start in
// progress, in this order StartOK "0", RestartFlag "0", SelfCloseOK "0", Stage "1".
void WriteStartFlags(const std::string& restartIniPath);

// The main window has finished its load: StartOK "1".
void MarkStartOK(const std::string& restartIniPath);

// Asks a running manager to open the web application: OpenBrowserNow "1" in section UI.
void MarkOpenBrowserNow(const std::string& cacheIniPath);

} // namespace lokmar
