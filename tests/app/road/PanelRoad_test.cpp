// The simulator's header names a member "slots", which Qt's headers turn into a keyword: it
// comes first, with the handle built before Qt is seen.
#include "sim/SimulatedHandle.h"

#include <map>

namespace lokmar {
namespace {

// Builds the handle content that the test's expected texts are taken from. Only card slots 0 and 7
// are given a card, so the other slots keep what a fresh state holds.
sim::HandleState configuredHandle() {
    sim::HandleState state;
    // Keys are field numbers. The test finds 0x00 in the ID label, 0x04 in txtUtilityConfig(2),
    // 0x06 in (0) and 0x07 in (1), so a text changed here must be changed there too.
    const std::map<int, std::string> fields{
        {0x00, "LMID-0000000007A"}, {0x01, "011"},    {0x02, "Model 1"}, {0x03, "SN-0007"},
        {0x04, "Rack door A"},      {0x05, "front"},  {0x06, "Zone 1"},  {0x07, "Rack 7"},
        {0x08, "261205090703"},     {0x09, "123456"}, {0x0A, "1101"},    {0x0B, "FW 1.2"}};
    for (const auto& [field, value] : fields) {
        state.setField(field, value);
    }
    state.slots[0] = "0BADCAFE";
    state.slots[7] = "00000001";
    return state;
}

} // namespace
} // namespace lokmar

#include "ProgramFolderFixture.h"
#include "app/shell/ShellState.h"
#include "app/window/FormCommunication.h"

namespace lokmar {
namespace {

class PanelRoad : public test::ProgramFolderFixture {
protected:
    // The base set-up comes first, then the folder that the test passes to the simulated handle is
    // made inside the program folder.
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        std::filesystem::create_directories(folder.path() / "dosdevices");
    }
};

TEST_F(PanelRoad, PanelShowsTheHandleReadAndIsClearedWhenItIsLost) {
    // Port 7 has to agree with optAutoConnectCOM below and with the CommPort check.
    sim::SimulatedHandle handle(folder.path() / "dosdevices", 7, configuredHandle());
    handle.start();
    Configure({{"optLiteModeNoDB", "1"},
               {"optShowInSysTray", "0"},
               {"optAutoConnectCOM", "7"},
               {"optCmdResponseTime1", "60"},
               {"optCmdResponseTime2", "60"},
               {"optScanCOMInterval", "1000"},
               {"MaxCardAddress", "54"}});
    LoadSettings();
    // The reset drops words left by an earlier test, such as a CardSlot[54] that would end the
    // first wait too soon. It must precede the link assignment, which it would otherwise wipe, and
    // that assignment needs the settings loaded.
    shellState() = {};
    shellState().link = LinkSettings::FromProgramSettings();
    FormCommunication& window = Forms::Default<FormCommunication>();

    // Slot 54 is the configured MaxCardAddress and holds no card, so FFFFFFFF there serves as the
    // sign that the read got that far.
    ASSERT_TRUE(
        PumpUntil([&] { return shellState().words.handle.CardSlot[54] == "FFFFFFFF"; }, 60000))
        << "the handle was not read";
    ASSERT_TRUE(PumpUntil([&] { return window.isEnabled("txtUtilityConfig(2)"); }, 5000))
        << "the panel's inputs were not enabled";
    EXPECT_EQ(window.text("labUtilityHandleID"), "LMID-0000000007A");
    EXPECT_EQ(window.text("txtUtilityConfig(2)"), "Rack door A");
    EXPECT_EQ(window.text("txtUtilityConfig(0)"), "Zone 1");
    EXPECT_EQ(window.text("txtUtilityConfig(1)"), "Rack 7");
    EXPECT_EQ(window.value("chkHP(0)"), 1) << "front";
    EXPECT_TRUE(window.isEnabled("chkHP(0)"));
    EXPECT_EQ(window.text("txtCardNoAssignment(0)"), "0BADCAFE");
    EXPECT_EQ(window.text("txtCardNoAssignment(7)"), "00000001");
    // A slot without a card shows as an empty box, not as FFFFFFFF.
    EXPECT_EQ(window.text("txtCardNoAssignment(1)"), "");
    EXPECT_EQ(window.MSComm1().CommPort(), 7);

    // The handle object stays alive and merely stops answering, so the loss has to be noticed from
    // missing replies.
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    ASSERT_TRUE(
        PumpUntil([&] { return window.text("labUtilityHandleID") == "Disconnected"; }, 30000));
    EXPECT_EQ(window.text("txtUtilityConfig(2)"), "");
    EXPECT_EQ(window.text("txtCardNoAssignment(0)"), "");
    EXPECT_FALSE(window.isEnabled("chkHP(0)"));
    EXPECT_TRUE(window.List2().empty());

    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    // Both texts were replaced at the loss, so seeing them again proves a new read.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return window.text("txtUtilityConfig(2)") == "Rack door A" &&
                   window.text("labUtilityHandleID") == "LMID-0000000007A";
        },
        60000))
        << "the handle was not read again: state "
        << shellState().words.link.UpdateHandleConnectedFlag << ", ID label "
        << window.text("labUtilityHandleID") << ", name " << window.text("txtUtilityConfig(2)");
}

} // namespace
} // namespace lokmar
