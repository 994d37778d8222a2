#pragma once

// What the start does with the web server, from what the service lookup found.

#include <string>

namespace lokmar {

enum class ServiceAction {
    None,          // it runs, healthy, with the configuration just written
    Start,         // START
    StopThenStart, // STOP, a short wait, START
};

// servicePath: GetServicePath ("" when no server runs); configurationChanged: the start has
// just written a different httpd.conf or php.ini, which a running server would not read.
ServiceAction DecideServiceAction(const std::string& servicePath, bool started,
                                  const std::string& status, bool configurationChanged);

} // namespace lokmar
