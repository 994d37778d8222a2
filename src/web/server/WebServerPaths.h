#pragma once

// The web server's folders: taken from the running server when there is one, else the program's
// own below services/. They are recorded in Setting.ini ([www_path], [www_conf]) for the web
// application; the program itself never reads them back.

#include <string>

namespace lokmar {

struct AppPaths;

// Sets the seven web-server members of paths from exe, the executable path of the running
// server ("" when none runs) named apacheProcessName, then writes them to paths.SettingIniPath.
void ResolveWebServerPaths(const std::string& exe, const std::string& apacheProcessName,
                           AppPaths& paths);

} // namespace lokmar
