#include "core/clsCOMAPI.h"
#include "platform/CommControl.h"
#include "sim/SimulatedHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace lokmar {
namespace {

struct Event {
    std::string text;
    bool lineEnd;
    bool operator==(const Event&) const = default;
};

// A simulated handle on COM2 is the far end; its send() plays a device talking to the class.
class ComApiOnPty : public testing::Test {
protected:
    ComApiOnPty() {
        handle_.start();
        port_.setCommPort(2);
        port_.ShowMessage = [this](const std::string& message) { messages_.push_back(message); };
    }

    test::TempFolder folder_;
    sim::SimulatedHandle handle_{folder_ / "dosdevices", 2};
    clsCOMAPI port_{folder_.path()};
    std::vector<std::string> messages_;
};

TEST_F(ComApiOnPty, StartsWithItsDefaults) {
    clsCOMAPI fresh(folder_.path());
    EXPECT_EQ(fresh.BufferLen(), 1024);
    EXPECT_EQ(fresh.CommPort(), 1);
    EXPECT_EQ(fresh.Settings(), "");
    EXPECT_EQ(fresh.Handle(), 0);
}

TEST_F(ComApiOnPty, SettingsAreStoredWithoutAnyBlank) {
    port_.setSettings("  19200 , e,7 , 1  ");
    EXPECT_EQ(port_.Settings(), "19200,e,7,1");
}

// Handle is 0 before the first Opened; closing must not take fd 0 for the port's handle.
TEST_F(ComApiOnPty, ClosingANeverOpenedPortLeavesDescriptorZeroAlone) {
    if (::fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    }
    {
        clsCOMAPI never(folder_.path());
        never.Closed();
        EXPECT_EQ(never.Handle(), -1);
        never.Writing("must go nowhere");
    }
    clsCOMAPI destroyedUnopened(folder_.path());
    EXPECT_NE(::fcntl(0, F_GETFD), -1);
}

TEST_F(ComApiOnPty, OpensAtTheGivenSpeedAndWritesOnlyTheBytesGiven) {
    port_.setSettings("19200,e,7,1");
    port_.Opened();
    ASSERT_GT(port_.Handle(), 2);
    EXPECT_TRUE(messages_.empty());
    termios mode{};
    ASSERT_EQ(::tcgetattr(port_.Handle(), &mode), 0);
    EXPECT_EQ(::cfgetospeed(&mode), static_cast<speed_t>(B19200));
    // Even parity and one stop bit: the pty keeps these two flags as set. It always reports CS8
    // and no PARENB (a pseudo-terminal has no parity), so the 7 data bits and the parity enable
    // are checked on the computed line mode in tests/core/clsCOMAPI_test.cpp.
    EXPECT_EQ(mode.c_cflag & PARODD, 0u);
    EXPECT_EQ(mode.c_cflag & CSTOPB, 0u);

    // BufferLen (1024) is far more than the frame: only the frame goes out.
    const std::string frame("\x11\x02"
                            "710100\x03\r\n");
    port_.Writing(frame);
    ASSERT_TRUE(handle_.waitForReceived(1, 30s));
    ASSERT_TRUE(handle_.waitForSent(1, 30s));

    // A shorter BufferLen cuts the bytes given.
    port_.setBufferLen(4);
    port_.Writing("\x11\x02"
                  "8100\x03\r\n");
    port_.setBufferLen(1024);
    port_.Writing("00\x03\r\n");
    // Had the first call sent all its bytes, a third line "00<03><0D><0A>" would follow.
    ASSERT_TRUE(handle_.waitForSent(2, 30s));
    std::this_thread::sleep_for(50ms);
    const auto frames = handle_.received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, frame);
    EXPECT_EQ(frames[1].bytes, "\x11\x02"
                               "8100\x03\r\n");
}

TEST_F(ComApiOnPty, AMissingPortShowsTheMessageAndStaysClosed) {
    port_.setCommPort(9);
    port_.Opened();
    EXPECT_EQ(port_.Handle(), -1);
    EXPECT_EQ(messages_, std::vector<std::string>{"?\?\?\?\?\?!"});
    port_.Readding(); // returns at once: not open
}

TEST_F(ComApiOnPty, APortThatCannotTakeItsSettingsIsClosedAgain) {
    port_.setSettings("9600,n,9,1");
    port_.Opened();
    EXPECT_EQ(port_.Handle(), -1);
    CommControl other(folder_.path());
    other.setCommPort(2);
    other.setPortOpen(true); // free again
    EXPECT_TRUE(other.PortOpen());
}

TEST_F(ComApiOnPty, AnotherUserOfThePortMakesOpenedFail) {
    CommControl other(folder_.path());
    other.setCommPort(2);
    other.setPortOpen(true);
    port_.Opened();
    EXPECT_EQ(port_.Handle(), -1);
    EXPECT_EQ(messages_.size(), 1u);
}

// Each chunk is sent only after the previous one was reported, so chunks never merge.
TEST_F(ComApiOnPty, ReaddingReportsChunksAndWholeLines) {
    port_.Opened();
    ASSERT_GT(port_.Handle(), 2);
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<Event> events;
    port_.DataReceived = [&](const std::string& text, bool lineEnd) {
        std::lock_guard lock(mutex);
        events.push_back({text, lineEnd});
        reported.notify_all();
        if (events.size() == 3) {
            port_.Closed();
        }
    };
    std::jthread device([&] {
        const char* chunks[] = {"ab", "c\r", "\nd"};
        for (std::size_t i = 0; i < 3; ++i) {
            handle_.send(chunks[i]);
            std::unique_lock lock(mutex);
            reported.wait_for(lock, 2s, [&] { return events.size() > i; });
        }
    });
    port_.Readding();
    device.join();
    EXPECT_EQ(events, (std::vector<Event>{{"ab", false}, {"abc", true}, {"\nd", false}}));
    EXPECT_EQ(port_.Handle(), -1);
}

TEST_F(ComApiOnPty, ReaddingEndsAfterThreeSilentSeconds) {
    port_.Opened();
    int events = 0;
    port_.DataReceived = [&](const std::string&, bool) { ++events; };
    handle_.send("x");
    const auto start = std::chrono::steady_clock::now();
    port_.Readding();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(events, 1);
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 20s);
    EXPECT_GT(port_.Handle(), 2); // still open: silence ends the read, not the port
}

} // namespace
} // namespace lokmar
