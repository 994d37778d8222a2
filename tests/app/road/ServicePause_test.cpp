// The manager window's service button against the simulated handle: Cancel during the full read
// frees the link's port and says so; Start takes the same port again without the scan's report
// of a port in use (its own), and the handle is read anew.
#include "PanelEditingSupport.h"

#include "app/widgets/PanelText.h"
#include "core/ErrorTrap.h"
#include "link/engine/ProgramWords.h"

#include <algorithm>

namespace lokmar {
namespace {

class ServicePause : public test::PanelEditingFixture {};

TEST_F(ServicePause, CancelFreesThePortAndStartTakesItAgainWithoutAFalseError) {
    FormCommunication& window =
        OpenWindowWithHandle(test::GeneralHandle(), {{"optLiteModeNoDB", "0"}});
    const LinkWords& words = shellState().words;
    ASSERT_TRUE(PumpUntil(
        [&] {
            return words.link.UpdateHandleConnectedFlag == kStateFullReadRunning &&
                   window.text("labNotics").find('%') != std::string::npos;
        },
        60000))
        << "no full read began: " << window.text("labNotics");

    window.ToggleServiceMode(); // Cancel
    EXPECT_EQ(window.text("labNotics"), "Service paused: COM 7 is free for other programs.");
    EXPECT_FALSE(window.MSComm1().PortOpen());
    Pump(300);
    EXPECT_EQ(window.text("labNotics"), "Service paused: COM 7 is free for other programs.");
    {
        // Another program may use the handle meanwhile.
        CommControl other(folder.path());
        other.setCommPort(7);
        EXPECT_NO_THROW(other.setPortOpen(true));
    }

    std::vector<std::string> trapped;
    TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view what) {
        trapped.push_back(std::string(tag) + ": " + std::string(what));
    });
    // Start waits for the port to settle, and the link may find the handle meanwhile: the notice
    // is read at the first event of that wait.
    std::string atStart;
    QTimer::singleShot(0, [&] { atStart = window.text("labNotics"); });
    window.ToggleServiceMode(); // Start
    EXPECT_TRUE(window.MSComm1().PortOpen());
    EXPECT_EQ(window.MSComm1().CommPort(), 7);
    EXPECT_EQ(atStart, "Service resumed: opening COM 7...");
    std::vector<std::string> notices{window.text("labNotics")};
    const bool reread = PumpUntil(
        [&] {
            if (notices.back() != window.text("labNotics"))
                notices.push_back(window.text("labNotics"));
            return words.handle.CardSlot[54] == "FFFFFFFF" &&
                   words.link.UpdateHandleConnectedFlag == kStateFullReadDone;
        },
        60000);
    EXPECT_TRUE(reread) << "the handle was not read again: " << window.text("labNotics");
    EXPECT_TRUE(std::none_of(notices.begin(), notices.end(), [](const std::string& notice) {
        return notice.find("cannot be opened") != std::string::npos;
    }));
    for (const std::string& entry : trapped)
        EXPECT_FALSE(entry.starts_with("OpenTestPortError") ||
                     entry.starts_with("ConnectPortError"))
            << entry;
    EXPECT_EQ(window.text("labNotics"), "Handle LMID-0000000007A connected on COM7.");
}

} // namespace
} // namespace lokmar
