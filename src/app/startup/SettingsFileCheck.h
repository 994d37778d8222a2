#pragma once

#include <optional>
#include <string>

namespace lokmar {

// What keeps Setting.ini from starting the program: missing, unreadable, or not a settings file
// at all (no section Application, as with a file of random bytes). Without it every message
// would read "0" and the identity would fall to the manager, so the start cannot go on. The
// text names the file and the problem, for a message box and for standard error alike.
std::optional<std::string> SettingsFileProblem(const std::string& settingIniPath);

} // namespace lokmar
