#pragma once

// A loopback TCP port where a server seems to be and nothing ever answers: connections are
// accepted (or left in the backlog) and whatever they send is read and dropped. It stands for a
// hung database server or a dead network path without leaving this machine, and, without
// accepting, for another program that holds a port.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lokmar::test {

class SilentListener {
public:
    // acceptConnections false: nothing is accepted; the kernel's backlog completes the first
    // handshakes, later ones get no answer at all.
    explicit SilentListener(bool acceptConnections = true) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on the loopback interface");
        }
        port_ = ntohs(address.sin_port);
        if (acceptConnections) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~SilentListener() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int peer : peers_) {
            ::close(peer);
        }
        ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    void serve() {
        while (!stop_) {
            std::vector<pollfd> watched{{fd_, POLLIN, 0}};
            for (int peer : peers_) {
                watched.push_back({peer, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 50) <= 0) {
                continue;
            }
            if (watched[0].revents & POLLIN) {
                const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0) {
                    peers_.push_back(peer);
                    ++accepted_;
                }
            }
            char sink[4096];
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents & POLLIN) {
                    [[maybe_unused]] const auto ignored = ::read(watched[i].fd, sink, sizeof sink);
                }
            }
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> peers_;
    std::thread thread_;
};

} // namespace lokmar::test
