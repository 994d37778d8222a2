#include "web/server/PortOwner.h"

#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lokmar {
namespace {

// A socket of this process listening on a free loopback port.
struct Listener {
    UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int port = 0;
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd.get(), 1) != 0 ||
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
};

// The folder of this test's own executable as its command line names it.
std::string OwnFolder() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return std::filesystem::absolute(first).parent_path().string();
}

TEST(PortOwner, TellsOursFromAnotherProgramAndFromNobody) {
    auto listener = std::make_unique<Listener>();
    ASSERT_GT(listener->port, 0);
    const int port = listener->port;
    ASSERT_EQ(std::ifstream("/proc/self/cmdline").peek(), '/') << "started by its full path";
    EXPECT_EQ(WhoListensOn(port, OwnFolder()), PortOwner::Ours);
    EXPECT_EQ(WhoListensOn(port, "/nonexistent/program/folder"), PortOwner::Other);
    listener.reset();
    EXPECT_EQ(WhoListensOn(port, OwnFolder()), PortOwner::Nobody);
}

} // namespace
} // namespace lokmar
