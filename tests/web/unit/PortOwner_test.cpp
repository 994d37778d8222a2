#include "web/server/PortOwner.h"

#include "support/SilentListener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lokmar {
namespace {

// The folder of this test's own executable as its command line names it.
std::string OwnFolder() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return std::filesystem::absolute(first).parent_path().string();
}

TEST(PortOwner, TellsOursFromAnotherProgramAndFromNobody) {
    // A socket of this process listening on a free loopback port.
    auto listener = std::make_unique<test::SilentListener>(false);
    const int port = listener->port();
    ASSERT_EQ(std::ifstream("/proc/self/cmdline").peek(), '/') << "started by its full path";
    EXPECT_EQ(WhoListensOn(port, OwnFolder()), PortOwner::Ours);
    EXPECT_EQ(WhoListensOn(port, "/nonexistent/program/folder"), PortOwner::Other);
    listener.reset();
    EXPECT_EQ(WhoListensOn(port, OwnFolder()), PortOwner::Nobody);
}

} // namespace
} // namespace lokmar
