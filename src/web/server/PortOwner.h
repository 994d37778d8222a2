#pragma once

// Who answers on a TCP port of this machine: the program must not send the user's browser to
// another program's web server that happens to hold the port its own server was meant to use.

#include <string>

namespace lokmar {

enum class PortOwner {
    Nobody, // nothing listens on the port
    Ours,   // a process whose executable path lies below ourFolder holds the listening socket
    Other,  // something else listens there (another server, or another user's process)
};

// Reads the listening sockets of /proc/net/tcp and tcp6 and the open files of the processes
// started from below ourFolder.
PortOwner WhoListensOn(int port, const std::string& ourFolder);

} // namespace lokmar
