#pragma once

#include <string>

namespace lokmar {

// Opens address in the user's browser. When no browser can be started, or xdg-open ends
// without success ("no method available"), the user sees one line in a notice, the address to
// open by hand; what xdg-open said goes to the error log and standard error. Returns false only
// when xdg-open itself could not be started.
bool OpenBrowserOrTell(const std::string& address);

// A failure of the local services the user must see: a notice that does not stop the program, and
// standard error. The start has written the log line itself.
void TellWebServerProblem(const std::string& text);

} // namespace lokmar
