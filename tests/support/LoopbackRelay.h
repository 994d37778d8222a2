/*
 * One background thread does all the forwarding: it polls the listener and both sockets of every
 * pair, copies bytes across, drops pairs where a side has closed and then takes a new connection.
 * The test's thread steers it only through two atomic flags, so the pair list needs no lock.
 * During a cut the sockets stay open but untouched, and data waiting in the kernel moves on after
 * mend().
 */
#pragma once

// A network path to a server on this machine that can go dead: a loopback port whose
// connections are forwarded to the server's port, until cut() makes it an address where
// nothing answers (nothing is accepted, nothing read or forwarded, no connection closed),
// and mend() forwards again. Only loopback addresses are involved.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lokmar::test {

class LoopbackRelay {
public:
    explicit LoopbackRelay(int targetPort) : targetPort_(targetPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(listener_, 1) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length)) {
            throw std::runtime_error("cannot listen on the loopback interface");
        }
        port_ = ntohs(address.sin_port);
        // Started last, once the listener and port are set, because relay() uses the members at
        // once.
        thread_ = std::thread([this] { relay(); });
    }
    ~LoopbackRelay() {
        stop_ = true;
        // The join must come before the closing: until then relay() may still use these
        // descriptors and change pairs_.
        thread_.join();
        for (const Pair& pair : pairs_) {
            ::close(pair.client);
            ::close(pair.server);
        }
        ::close(listener_);
    }
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    int port() const { return port_; }
    void cut() { cut_ = true; }
    void mend() { cut_ = false; }

private:
    struct Pair {
        int client;
        int server;
    };

    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void relay() {
        while (!stop_) {
            if (cut_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            for (const Pair& pair : pairs_) {
                watched.push_back({pair.client, POLLIN, 0});
                watched.push_back({pair.server, POLLIN, 0});
            }
            // The 20 ms limit lets an idle loop notice stop_ and cut_. The flag is read again
            // because cut() may have come during the wait, and then nothing of this round may be
            // forwarded.
            if (::poll(watched.data(), watched.size(), 20) <= 0 || cut_) {
                continue;
            }
            std::vector<Pair> open;
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                const Pair pair = pairs_[i];
                // Entry 0 is the listener, so pair i has its client at 1 + 2i and its server at 2
                // + 2i: pair 2 uses 5 and 6. This holds only while pairs_ is unchanged since the
                // poll.
                const bool alive = forward(watched[1 + 2 * i], pair.client, pair.server) &&
                                   forward(watched[2 + 2 * i], pair.server, pair.client);
                if (alive) {
                    open.push_back(pair);
                } else {
                    ::close(pair.client);
                    ::close(pair.server);
                }
            }
            pairs_ = std::move(open);
            // Only after the forwarding: a pair accepted now has no entry in `watched` yet.
            if (watched[0].revents & POLLIN) {
                accept();
            }
        }
    }

    void accept() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(targetPort_);
        // When the target refuses, the client's connection is closed, so it sees an ended
        // connection rather than silence.
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            ::close(client);
            if (server >= 0) {
                ::close(server);
            }
            return;
        }
        pairs_.push_back({client, server});
    }

    // Copies what `from` has to `to`; false when either side has closed.
    static bool forward(const pollfd& watched, int from, int to) {
        // Hang-ups and errors count as well, since the read below then reports the end or the
        // failure and the pair is dropped.
        if (!(watched.revents & (POLLIN | POLLHUP | POLLERR))) {
            return true;
        }
        char buffer[16384];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        // send may take only part of the buffer, so the rest is offered again from where it
        // stopped.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n =
                ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += n;
        }
        return true;
    }

    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::vector<Pair> pairs_;
    std::thread thread_;
};

} // namespace lokmar::test
