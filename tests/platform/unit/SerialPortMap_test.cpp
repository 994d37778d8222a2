/*
 * Builds a program folder, a sysfs tty folder and a device folder in a temporary place and checks
 * which COM numbers SerialPortMap makes of them. Links named com1 to com255 in dosdevices decide
 * when there are any; otherwise ports are numbered from the tty entries. The helpers link, device
 * and tty lay out the files, and map reads them, so a test sets up its files before it asks.
 * portNames flattens the result into texts such as COM3=ttyUSB0.
 */
#include "core/mSerialPortSearch.h"
#include "platform/SerialPortMap.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace lokmar {
namespace {

void touch(const fs::path& file) {
    // The parent folders must exist first, since opening a stream creates the file but no folders.
    fs::create_directories(file.parent_path());
    std::ofstream{file};
}

// A program folder with a dosdevices folder and device files to point links at, plus an empty
// fake /sys/class/tty and /dev, so the machine's own serial devices never leak into a test.
class PortMapTest : public testing::Test {
protected:
    PortMapTest() {
        fs::create_directories(dosdevices());
        fs::create_directories(sys());
        fs::create_directories(dev());
    }
    fs::path dosdevices() const { return folder_ / "program" / "dosdevices"; }
    fs::path sys() const { return folder_ / "sys" / "class" / "tty"; }
    fs::path dev() const { return folder_ / "dev"; }

    fs::path device(const std::string& name) const {
        // Creates the device file as well as naming it; a test that wants a missing device uses
        // dev() / name instead.
        touch(dev() / name);
        return dev() / name;
    }
    void link(const std::string& name, const fs::path& target) const {
        // The target is stored as given and need not exist, which allows dangling and relative
        // links.
        fs::create_symlink(target, dosdevices() / name);
    }
    // A tty as sysfs shows it: an optional device link and, for ttyS, the UART type.
    void tty(const std::string& name, bool withDevice, int uartType = -1) const {
        const fs::path entry = sys() / name;
        fs::create_directories(entry);
        if (withDevice) {
            // The link leads to an arbitrary folder, because the tests vary only whether a device
            // entry is there.
            fs::create_directory_symlink(folder_.path(), entry / "device");
        }
        // The default of -1 leaves the type file out, as the USB and ACM entries here do.
        if (uartType >= 0) {
            std::ofstream(entry / "type") << uartType << "\n";
        }
        device(name);
    }
    // Makes a new map on each call, so links added since the last call are seen.
    SerialPortMap map() const { return SerialPortMap(folder_ / "program", {sys(), dev()}); }

    std::vector<std::string> portNames() const {
        std::vector<std::string> names;
        for (const auto& [number, path] : map().ports()) {
            names.push_back("COM" + std::to_string(number) + "=" + path.filename().string());
        }
        return names;
    }

    test::TempFolder folder_;
};

TEST_F(PortMapTest, EnumSerialPortsListsLinksInAscendingNumberOrder) {
    link("com3", device("ttyUSB0"));
    link("com10", device("ttyUSB1"));
    link("com1", device("ttyS0"));
    // The order is by number: sorted as text, COM10 would come before COM3.
    EXPECT_THAT(EnumSerialPorts(map()), ElementsAre("COM1", "COM3", "COM10"));
}

TEST_F(PortMapTest, EnumSerialPortsWithoutComOneDoesNotInventIt) {
    link("com10", device("ttyUSB0"));
    EXPECT_THAT(EnumSerialPorts(map()), ElementsAre("COM10"));
}

TEST_F(PortMapTest, NoPortsGiveAnEmptyList) {
    link("lpt1", device("lp0"));
    EXPECT_THAT(EnumSerialPorts(map()), IsEmpty());
    // A missing program folder is treated like one without links, and the empty sysfs folder then
    // adds nothing.
    EXPECT_THAT(EnumSerialPorts(SerialPortMap(folder_ / "nowhere", {sys(), dev()})), IsEmpty());
}

TEST_F(PortMapTest, LinkNamesMatchWithoutRegardToCaseAndOnlyInTheirDecimalForm) {
    link("COM4", device("a"));
    link("Com5", device("b"));
    // Among these, com01 has a leading zero, com256 is one past the highest number and com7x has a
    // trailing letter.
    for (const char* ignored : {"com0", "com01", "com256", "comx", "com", "com7x", "lpt1", "c:"}) {
        link(ignored, device("c"));
    }
    link("com255", device("d"));
    EXPECT_THAT(portNames(), ElementsAre("COM4=a", "COM5=b", "COM255=d"));
}

TEST_F(PortMapTest, TheLowerCaseLinkWinsOverTheSameNameInOtherCase) {
    link("COM2", device("upper"));
    // The two names can exist side by side because the file system tells case apart.
    link("com2", device("lower"));
    EXPECT_THAT(portNames(), ElementsAre("COM2=lower"));
    EXPECT_EQ(map().devicePath(2)->filename(), "lower");
}

TEST_F(PortMapTest, OnlySymbolicLinksNamePortsAndMissingDevicesAreNotListed) {
    touch(dosdevices() / "com6");    // a plain file
    link("com7", dev() / "ttyUSB9"); // the adapter is unplugged
    link("com8", device("ttyUSB0"));
    EXPECT_THAT(portNames(), ElementsAre("COM8=ttyUSB0"));
    // Opening COM7 still finds its link and can report the missing device.
    EXPECT_EQ(map().devicePath(7), dev() / "ttyUSB9");
    // A plain file is no link at all, so unlike COM7 it has no path to report.
    EXPECT_FALSE(map().devicePath(6).has_value());
}

TEST_F(PortMapTest, DefaultRuleNumbersRealUartsThenUsbThenAcmByDeviceNumber) {
    tty("ttyS0", true, 4);  // 16550A
    tty("ttyS1", true, 0);  // placeholder without a UART
    tty("ttyS2", false, 4); // no device behind it
    tty("ttyS10", true, 4);
    tty("ttyUSB10", true);
    tty("ttyUSB2", true);
    tty("ttyUSB0", true);
    tty("ttyUSB1", false);
    tty("ttyACM0", true);
    tty("tty0", true);
    tty("ttyprintk", true);
    // Within a kind the order is by device number, so ttyUSB10 follows ttyUSB2. Skipped entries
    // leave no gap: ttyS1 has UART type 0 and ttyS2 no device, so ttyS10 becomes COM2.
    EXPECT_THAT(portNames(), ElementsAre("COM1=ttyS0", "COM2=ttyS10", "COM3=ttyUSB0",
                                         "COM4=ttyUSB2", "COM5=ttyUSB10", "COM6=ttyACM0"));
    EXPECT_EQ(map().devicePath(3), dev() / "ttyUSB0");
    EXPECT_FALSE(map().devicePath(7).has_value());
}

TEST_F(PortMapTest, AnyLinkReplacesTheDefaultRuleEntirely) {
    tty("ttyS0", true, 4);
    tty("ttyUSB0", true);
    link("com3", device("ttyUSB0"));
    EXPECT_THAT(portNames(), ElementsAre("COM3=ttyUSB0"));
    // By the default rule ttyS0 would have been COM1; a single link for COM3 is enough to take
    // that away.
    EXPECT_FALSE(map().devicePath(1).has_value());
}

TEST_F(PortMapTest, RelativeLinksAreTakenFromTheDosdevicesFolder) {
    device("ttyUSB0");
    // Two steps up from program/dosdevices is the temporary folder, so this reaches its dev
    // folder. Resolved from the current folder, the link would miss.
    link("com2", fs::path("..") / ".." / "dev" / "ttyUSB0");
    EXPECT_THAT(portNames(), ElementsAre("COM2=ttyUSB0"));
}

TEST(PortNumberFromName, AcceptsComOneToTwoHundredFiftyFive) {
    EXPECT_EQ(portNumberFromName("com1"), 1);
    EXPECT_EQ(portNumberFromName("CoM42"), 42);
    EXPECT_EQ(portNumberFromName("COM255"), 255);
    EXPECT_FALSE(portNumberFromName("COM256"));
    EXPECT_FALSE(portNumberFromName("COM0"));
    EXPECT_FALSE(portNumberFromName("COM-1"));
    // A sign or a blank before the digits is refused, though common number parsers would take it.
    EXPECT_FALSE(portNumberFromName("COM+1"));
    EXPECT_FALSE(portNumberFromName("COM 1"));
    // Too large for a 32-bit int, so this must end as no number and not as a wrapped one.
    EXPECT_FALSE(portNumberFromName("COM99999999999"));
}

} // namespace
} // namespace lokmar
