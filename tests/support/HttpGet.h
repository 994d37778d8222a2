/*
 * Sends one blocking request over a fresh loopback socket and splits what comes back into status
 * and body, or picks a port number for a server yet to be started. Failures are not thrown: a
 * refused connection, a short send or a malformed answer all end in a reply with status 0 and an
 * empty body.
 */
#pragma once

// A plain HTTP/1.0 GET to a port of this machine's loopback address, for tests of the program's
// web server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace lokmar::test {

struct HttpReply {
    int status = 0; // 0: no answer
    std::string body;
};

inline HttpReply HttpGet(int port, const std::string& path) {
    HttpReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            // HTTP/1.0 lets the server mark the end by closing, so reading goes on until recv
            // gives 0. An error or 20 seconds without data ends it too, keeping what had arrived.
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                response.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody"
    const auto blank = response.find("\r\n\r\n");
    if (response.rfind("HTTP/", 0) != 0 || blank == std::string::npos)
        return reply;
    // For "HTTP/1.1 200 OK" the first space is at 8, so atoi starts at 9 and stops after 200.
    reply.status = std::atoi(response.c_str() + response.find(' ') + 1);
    reply.body = response.substr(blank + 4);
    return reply;
}

// A loopback port nobody listens on right now.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel choose; 0 is returned when that fails.
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace lokmar::test
