/*
 * Drives the serial control through a real terminal device without hardware: the control opens the
 * slave side by port number, and the test reads, writes and inspects the line from the master
 * side. Port number and settings can be given before opening, and the settings then take effect on
 * the line when it opens. Failures arrive as CommError, and the tests also check that a refused
 * call leaves the earlier state in place. Waits for data poll up to a deadline, because bytes
 * cross the terminal asynchronously.
 */
#include "platform/CommControl.h"
#include "sim/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace lokmar {
namespace {

// A program folder whose dosdevices folder names port 4 the slave side of a pseudo-terminal;
// the test plays the far end on the master side.
class CommControlOnPty : public testing::Test {
protected:
    // The port is selected but left closed, so each test decides when to open it.
    CommControlOnPty() {
        fs::create_directories(folder_ / "dosdevices");
        fs::create_symlink(pty_.slavePath(), folder_ / "dosdevices" / "com4");
        port_.setCommPort(4);
    }

    // Returns what has arrived once count bytes are there or two seconds have passed, so the
    // result can be short. The 50 ms poll lets the loop look at the deadline again when nothing
    // comes.
    std::string readMaster(std::size_t count) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{pty_.masterFd(), POLLIN, 0};
            if (::poll(&entry, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
                if (n > 0) {
                    got.append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
        return got;
    }
    // A fatal assertion needs a function returning void. It ends just this helper, and the calling
    // test goes on.
    void writeMaster(const std::string& bytes) {
        ASSERT_EQ(::write(pty_.masterFd(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Bytes written on the master reach the slave's queue asynchronously.
    int awaitCount(CommControl& port, int atLeast) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (port.InBufferCount() < atLeast && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        // The count is returned after a timeout too, so a shortfall shows up in the caller's
        // comparison.
        return port.InBufferCount();
    }
    termios lineMode() {
        termios mode{};
        // On Linux the master side answers with the line settings of the slave, so they can be
        // read while the control holds the port.
        EXPECT_EQ(::tcgetattr(pty_.masterFd(), &mode), 0);
        return mode;
    }

    // The order matters: port_ is built from the folder's path, and being last it is destroyed
    // first, before the terminal and the folder go.
    test::TempFolder folder_;
    sim::PseudoTerminal pty_;
    CommControl port_{folder_.path()};
};

// The literal is split because a hex escape takes in every hex digit after it, so the 710100 would
// become part of \x02.
const std::string readField00("\x11\x02"
                              "710100\x03\r\n");

TEST_F(CommControlOnPty, StartsClosedOnPortOneWithTheHandleSettings) {
    CommControl fresh(folder_.path());
    EXPECT_EQ(fresh.CommPort(), 1);
    EXPECT_EQ(fresh.Settings(), "9600,n,8,1");
    EXPECT_FALSE(fresh.PortOpen());
    EXPECT_EQ(fresh.InBufferCount(), 0);
    EXPECT_TRUE(fresh.Tag.empty());
}

TEST_F(CommControlOnPty, OutputCountAndInputCarryRawBytesBothWays) {
    port_.setPortOpen(true);
    ASSERT_TRUE(port_.PortOpen());

    port_.Output(readField00);
    EXPECT_EQ(readMaster(readField00.size()), readField00);

    // Every byte value travels unchanged: no echo, no CR/LF mapping, no flow control bytes.
    std::string allBytes;
    // The run includes 0x03, 0x0D, 0x11 and 0x13, which a terminal in its usual mode would treat
    // as interrupt, line end and flow control. The frames themselves contain the first three.
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<char>(b));
    }
    writeMaster(allBytes);
    EXPECT_EQ(awaitCount(port_, 256), 256);
    EXPECT_EQ(port_.Input(), allBytes);
    EXPECT_EQ(port_.InBufferCount(), 0);
    EXPECT_EQ(port_.Input(), "");
}

TEST_F(CommControlOnPty, CloseAndReopenTheSamePortKeepsTheLine) {
    port_.setPortOpen(true);
    port_.setPortOpen(false);
    EXPECT_FALSE(port_.PortOpen());
    port_.setPortOpen(false); // closing a closed port is harmless

    port_.setPortOpen(true);
    port_.Output("again");
    EXPECT_EQ(readMaster(5), "again");
    writeMaster("back");
    EXPECT_EQ(awaitCount(port_, 4), 4);
    EXPECT_EQ(port_.Input(), "back");
}

TEST_F(CommControlOnPty, OpeningDiscardsBytesLeftFromAnEarlierUser) {
    port_.setPortOpen(true);
    writeMaster("stale");
    // The stale bytes must have reached the port before it closes; otherwise they could arrive
    // after the reopening and the test would prove nothing about discarding.
    ASSERT_EQ(awaitCount(port_, 5), 5);
    port_.setPortOpen(false);

    port_.setPortOpen(true);
    EXPECT_EQ(port_.InBufferCount(), 0);
    writeMaster("fresh");
    EXPECT_EQ(awaitCount(port_, 5), 5);
    EXPECT_EQ(port_.Input(), "fresh");
}

TEST_F(CommControlOnPty, APortOpenInOneControlIsBusyForAnother) {
    port_.setPortOpen(true);
    CommControl probe(folder_.path());
    probe.setCommPort(4);
    // The exception is caught by hand because its text is checked as well: it has to name the port
    // and say that it is in use.
    try {
        probe.setPortOpen(true);
        ADD_FAILURE() << "second open succeeded";
    } catch (const CommError& error) {
        EXPECT_NE(std::string(error.what()).find("COM4"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("in use"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(probe.PortOpen());

    port_.setPortOpen(false);
    // Closing releases the claim on the port, and the failed attempt has left the second control
    // usable.
    probe.setPortOpen(true);
    EXPECT_TRUE(probe.PortOpen());
}

TEST_F(CommControlOnPty, RefusesWhatTheControlCannotDo) {
    EXPECT_THROW(port_.Input(), CommError);
    EXPECT_THROW(port_.Output("x"), CommError);

    CommControl unknown(folder_.path());
    // Port 9 is a valid number without a link in the folder, so choosing it succeeds and the error
    // comes on opening.
    unknown.setCommPort(9);
    EXPECT_THROW(unknown.setPortOpen(true), CommError);
    EXPECT_FALSE(unknown.PortOpen());

    // 0 and 256 lie just outside the accepted numbers, and the earlier choice of 4 survives both
    // refusals.
    EXPECT_THROW(port_.setCommPort(0), CommError);
    EXPECT_THROW(port_.setCommPort(256), CommError);
    EXPECT_EQ(port_.CommPort(), 4);

    port_.setPortOpen(true);
    // An open port refuses a second opening and a change of number, and stays open on port 4.
    EXPECT_THROW(port_.setPortOpen(true), CommError);
    EXPECT_THROW(port_.setCommPort(5), CommError);
    EXPECT_TRUE(port_.PortOpen());
    EXPECT_EQ(port_.CommPort(), 4);
}

TEST_F(CommControlOnPty, AMissingDeviceBehindALinkIsAClearError) {
    // A symbolic link can be created without its target, which gives a port name that resolves to
    // a device that does not exist.
    fs::create_symlink(folder_ / "no-such-tty", folder_ / "dosdevices" / "com5");
    CommControl gone(folder_.path());
    gone.setCommPort(5);
    try {
        gone.setPortOpen(true);
        ADD_FAILURE() << "opened a missing device";
    } catch (const CommError& error) {
        // The message names the target of the link, which tells a maintainer which device is gone.
        EXPECT_NE(std::string(error.what()).find("no-such-tty"), std::string::npos) << error.what();
    }
}

// A pseudo-terminal keeps the speed and the stop bits it is given, but always reports 8 data
// bits without parity; those two are covered by the line-mode table of the unit tests.
TEST_F(CommControlOnPty, SettingsReachTheLineAndMalformedOnesChangeNothing) {
    port_.setSettings("19200,e,7,2");
    port_.setPortOpen(true);
    termios mode = lineMode();
    EXPECT_EQ(::cfgetospeed(&mode), static_cast<speed_t>(B19200));
    EXPECT_TRUE(mode.c_cflag & CSTOPB);
    EXPECT_FALSE(mode.c_lflag & (ICANON | ECHO));

    port_.setSettings("9600,m,8,1"); // applied while open
    mode = lineMode();
    EXPECT_EQ(::cfgetospeed(&mode), static_cast<speed_t>(B9600));
    // Going from two stop bits to one shows that applying settings clears old flags as well as
    // setting new ones.
    EXPECT_FALSE(mode.c_cflag & CSTOPB);

    EXPECT_THROW(port_.setSettings("9600,q,8,1"), CommError);
    // The refused text does not replace the stored one, so Settings() still gives the last
    // accepted line.
    EXPECT_EQ(port_.Settings(), "9600,m,8,1");

    port_.setSettings("14400,n,8,1"); // no termios constant: set through termios2
    mode = lineMode();
    // CBAUDEX without other speed bits is how Linux marks a freely chosen rate, with the number
    // kept in a separate field. This checks the mark and not the value 14400.
    EXPECT_EQ(mode.c_cflag & (CBAUD | CBAUDEX), static_cast<tcflag_t>(CBAUDEX));
}

} // namespace
} // namespace lokmar
