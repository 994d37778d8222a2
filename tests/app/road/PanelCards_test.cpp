// The panel's cards in the window against the simulated handle: one rule for a card's text on
// every road a card takes into a box (typed, held by the handle, presented at its reader, read
// from a configuration file, the administrator card of a dual-card handle), and the handle's
// cards kept through Export, Import and Apply.
#include "PanelEditingSupport.h"

#include "app/panel/ConfigFileChooser.h"
#include "app/widgets/PanelText.h"
#include "core/AtomicFile.h"
#include "link/protocol/HandleCommands.h"

#include <QCheckBox>
#include <QLabel>
#include <fstream>

namespace lokmar {
namespace {

using test::Frame;
using test::GeneralHandle;
using test::SlotOf;

constexpr const char* kEmpty = "FFFFFFFF";
constexpr const char* kAdminCard = "5A5A0B0B"; // letters in it, as a handle may hold
constexpr const char* kDecimalAdminCard = "24682468";

// A chooser that answers with a fixed path, as the file dialog would.
class FixedChooser final : public ConfigFileChooser {
public:
    explicit FixedChooser(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> saveFileName(QWidget*, const QString&, const QString&) override {
        return path_;
    }
    std::optional<std::string> openFileName(QWidget*, const QString&) override { return path_; }

private:
    std::string path_;
};

// The general model with the administrator-card option, dual card on, its administrator card
// holding letters.
sim::HandleState DualCardHandle(const std::string& adminCard = kAdminCard) {
    sim::HandleState state = GeneralHandle();
    state.adminMode = "010A";
    SlotOf(state, 50) = adminCard;
    return state;
}

class PanelCards : public test::PanelEditingFixture {
protected:
    void TearDown() override {
        ConfigFileChooserFactory() = savedChooser_;
        PanelEditingFixture::TearDown();
    }
    std::function<std::unique_ptr<ConfigFileChooser>()> savedChooser_ = ConfigFileChooserFactory();

    static FormCommunication& Window() { return Forms::Default<FormCommunication>(); }
    static UtilityConfigPanel& Panel() { return *Window().frmUtilityUI; }
    static std::string Status() { return Bytes(Panel().labUtility[5]->text()); }
    // The number of the card refusal the status line shows (31 eight zeros, 32 not a card
    // number), or -2 for any other text.
    static int ShownRefusal() {
        for (int message : {31, 32})
            if (Status() == AppMsg(message))
                return message;
        return -2;
    }

    void UseFile(const std::string& path) {
        ConfigFileChooserFactory() = [path] { return std::make_unique<FixedChooser>(path); };
    }
    void Export(const std::string& path) {
        UseFile(path);
        AnswerNextYesNo(true);
        CloseNextConfirm(nullptr);
        Press(Panel().cmdSaveConf);
    }
    void Import(const std::string& path) {
        UseFile(path);
        AnswerNextYesNo(true);
        Press(Panel().cmdLoadConf);
    }

    // Apply asked and answered yes. True when it queued its batch, which has then run to its
    // end; false when it refused (the status line says why).
    bool ApplyAndWait() {
        AnswerNextYesNo(true);
        Window().DocmdUtilityApply();
        if (shellState().words.progress.ApplyInProgress != 1)
            return false;
        EXPECT_TRUE(
            PumpUntil([] { return shellState().words.progress.ApplyInProgress == 0; }, 60000))
            << "the batch did not end";
        return true;
    }

    // The handle holds card in slot, and the panel has read it as a read of the slot leaves it.
    void HandleHolds(int slot, const std::string& card) {
        handle->updateState([&](sim::HandleState& s) { SlotOf(s, slot) = card; });
        const std::size_t from = handle->received().size();
        const CommandBody read = CmdReadCardSlot(slot);
        Window().List2().SendHandleCommand(read);
        ASSERT_TRUE(PumpUntil(
            [&] {
                const auto frames = FramesFrom(from);
                return std::find(frames.begin(), frames.end(), Frame(read.text)) != frames.end() &&
                       shellState().words.handle.CardSlot[static_cast<std::size_t>(slot)] == card;
            },
            10000))
            << "slot " << slot << " was not read";
        Pump(200); // the reply has reached the box
    }

    // The frames Apply wrote to a card slot since `from`.
    std::vector<std::string> SlotWrites(std::size_t from, int slot) const {
        std::vector<std::string> writes;
        const std::string head = "\x11\x02"
                                 "4105" +
                                 std::string(CmdReadCardSlot(slot).text).substr(4, 2);
        for (const std::string& frame : FramesFrom(from))
            if (frame.rfind(head, 0) == 0)
                writes.push_back(frame);
        return writes;
    }
};

// ---------------------------------------------------------------------------------------------
// One table: each card text on each road, and the verdict it must get. A verdict is the message
// of the refusal (0: accepted; kNotTaken: the road put nothing into a box and said nothing, as
// for eight zeros read from the reader or a text no card can be in a file) and what the handle's
// slot holds after Apply. The box's own check (or the indicator tick for the administrator
// card) and Apply must agree on it.
constexpr int kNotTaken = -1;
// A card the handle holds that the rule would refuse: Apply leaves it as it is, and the indicator
// points it out as a warning instead.
constexpr int kWarned = 1;
struct Verdict {
    int message;
    std::string slotAfter;
    bool operator==(const Verdict&) const = default;
};
void PrintTo(const Verdict& v, std::ostream* out) {
    *out << "{" << v.message << ", " << v.slotAfter << "}";
}

enum Road { Typed, Held, Presented, Imported, Administrator, kRoads };
constexpr const char* kRoadNames[] = {"typed", "held", "presented", "imported", "administrator"};
// The slot each road uses (zero-based): a presented card goes into the first empty box.
constexpr int kRoadSlot[] = {10, 11, 1, 12, 50};

struct CardRow {
    std::string text;
    Verdict verdict[kRoads];
};

const std::vector<CardRow>& CardTable() {
    static const std::vector<CardRow> rows{
        {"12345678",
         {{0, "12345678"}, {0, "12345678"}, {0, "12345678"}, {0, "12345678"}, {0, "12345678"}}},
        {"0A1B2C3D",
         {{32, kEmpty}, {0, "0A1B2C3D"}, {0, "0A1B2C3D"}, {0, "0A1B2C3D"}, {0, "0A1B2C3D"}}},
        // Lower case: held cards stay as the handle holds them; a card the program takes from
        // the reader or a file is taken in upper case.
        {"0a1b2c3d",
         {{32, kEmpty}, {0, "0a1b2c3d"}, {0, "0A1B2C3D"}, {0, "0A1B2C3D"}, {0, "0a1b2c3d"}}},
        {"0A1B2C3G",
         {{32, kEmpty},
          {kWarned, "0A1B2C3G"},
          {32, kEmpty},
          {kNotTaken, kEmpty},
          {kWarned, "0A1B2C3G"}}},
        {"00000000",
         {{31, kEmpty},
          {kWarned, "00000000"},
          {kNotTaken, kEmpty},
          {31, kEmpty},
          {kWarned, "00000000"}}},
    };
    return rows;
}

TEST_F(PanelCards, EveryRoadJudgesACardByOneRule) {
    // The administrator card between the rows is decimal, so each row's own verdict shows.
    FormCommunication& window = LoadWithHandle(DualCardHandle(kDecimalAdminCard));
    UtilityConfigPanel& p = *window.frmUtilityUI;
    ASSERT_TRUE(p.chkMC[1]->isChecked()) << "dual card";
    ASSERT_EQ(p.txtUtilityCardNo->text(), QLatin1String(kDecimalAdminCard));
    const std::string file = folder.file("cards.txt");

    // What the road puts into its box; false when it put nothing there.
    const auto placeCard = [&](Road road, const std::string& text) -> bool {
        const int slot = kRoadSlot[road];
        QLineEdit* box =
            slot < 50 ? p.txtCardNoAssignment[static_cast<std::size_t>(slot)] : p.txtUtilityCardNo;
        switch (road) {
        case Typed:
            box->setText(QString::fromLatin1(text.c_str()));
            break;
        case Held:
        case Administrator:
            HandleHolds(slot, text);
            break;
        case Presented: {
            window.StartCardEdit();
            handle->presentCard(kEmpty);
            EXPECT_TRUE(
                PumpUntil([] { return shellState().words.panel.PresentedCardReady; }, 10000));
            // Read by the next "8100"; a tick after the read after it has placed it.
            const auto reads = [&](std::size_t from) {
                const auto frames = FramesFrom(from);
                return std::count(frames.begin(), frames.end(), Frame("8100"));
            };
            const std::size_t from = handle->received().size();
            handle->presentCard(text);
            EXPECT_TRUE(PumpUntil([&] { return reads(from) >= 3; }, 10000));
            Pump(300);
            window.SetAutoAddCard(true);
            window.EnterEditCardSlotMode(false);
            break;
        }
        case Imported: {
            Export(file);
            std::string content = ReadWholeFile(file).value_or("");
            const std::string line = "\r\n" + std::to_string(slot + 1) + "=\r\n";
            if (content.find(line) == std::string::npos) {
                ADD_FAILURE() << "Export wrote no such line: " << Status();
                return false;
            }
            content.replace(content.find(line), line.size(),
                            "\r\n" + std::to_string(slot + 1) + "=" + text + "\r\n");
            std::ofstream(file, std::ios::binary) << content;
            Import(file);
            break;
        }
        default:
            break;
        }
        return !box->text().isEmpty();
    };

    // The verdict of the box's own check, then of Apply, which must agree with it.
    const auto judge = [&](Road road, const std::string& text) -> Verdict {
        const int slot = kRoadSlot[road];
        window.ReleaseStatus();
        if (!placeCard(road, text)) {
            // Refused where it was to be placed, in sight, or passed over.
            const int message = window.StatusHeld() ? ShownRefusal() : kNotTaken;
            const bool applied = ApplyAndWait();
            EXPECT_TRUE(applied) << Status();
            return {message, SlotOf(handle->state(), slot)};
        }
        int boxMessage = 0;
        if (road == Administrator) {
            window.Timer4_Timer();
            if (window.fieldStates.AdminCardState > 1)
                boxMessage = window.fieldStates.AdminCardState == 4 ? 31 : 32;
            const bool refused = window.txtUtilityCardNo_Validate();
            EXPECT_EQ(refused, boxMessage != 0) << "the box check agrees with the tick";
        } else if (window.txtCardNoAssignment_Validate(slot)) {
            boxMessage = ShownRefusal();
        }
        window.ReleaseStatus();
        // An accepted card leaves Apply to the technician's hand; the tick judges the
        // administrator card box of the cards, and locks Apply for a refused one.
        window.Timer4_Timer();
        if (boxMessage == 0 || road == Administrator) {
            EXPECT_EQ(p.cmdUtilityApply->isEnabled(), boxMessage == 0) << Status();
        }
        const QLabel* warning = road == Administrator
                                    ? p.imgShowText[6]
                                    : p.findChild<QLabel*>(QStringLiteral("imgCardSlotWarning"));
        const bool warned = warning && warning->isVisibleTo(&p) && boxMessage == 0;
        const std::size_t from = handle->received().size();
        const bool applied = ApplyAndWait();
        const int applyMessage = applied ? 0 : ShownRefusal();
        EXPECT_EQ(applyMessage, boxMessage) << "Apply and the box check disagree: " << Status();
        if (!applied || road == Held || road == Administrator) {
            EXPECT_TRUE(SlotWrites(from, slot).empty()) << "a held card is not written";
        }
        return {warned ? kWarned : boxMessage, SlotOf(handle->state(), slot)};
    };

    for (const CardRow& row : CardTable()) {
        for (int road = 0; road < kRoads; ++road) {
            SCOPED_TRACE(row.text + " " + kRoadNames[road]);
            EXPECT_EQ(judge(static_cast<Road>(road), row.text), row.verdict[road]);
            // The next road starts from the handle as it was, the boxes as it holds them.
            const int slot = kRoadSlot[road];
            handle->presentCard(kEmpty);
            HandleHolds(slot, slot == 50 ? kDecimalAdminCard : kEmpty);
            p.txtCardNoAssignment[static_cast<std::size_t>(kRoadSlot[Typed])]->clear();
            window.ReleaseStatus();
            window.Timer4_Timer();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A file the program wrote comes back as it was written: Export, Import of that file and Apply
// leave every card on the handle as it was, letters and all, and on models 9-11 the location.
struct RoundTripCase {
    const char* name;
    sim::HandleState handle;
    std::vector<std::string> fileLines; // lines the exported file must hold
    std::vector<int> keptSlots;         // slots Apply must not write
    bool editZone;                      // a dual-card handle can be edited and applied
};

sim::HandleState HexCards(sim::HandleState state) {
    SlotOf(state, 0) = "0000A1B2";
    SlotOf(state, 2) = "ABCD1234";
    return state;
}

sim::HandleState RearModel10() {
    sim::HandleState state = HexCards(GeneralHandle());
    state.setField(0x01, "01:");
    state.setField(0x04, "Door10");
    state.setField(0x05, "rear");
    state.setField(0x09, "111111222222");
    return state;
}

void PrintTo(const RoundTripCase& row, std::ostream* out) {
    *out << row.name;
}

class PanelCardsRoundTrip : public PanelCards,
                            public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(PanelCardsRoundTrip, ExportImportApplyKeepTheHandlesCards) {
    const RoundTripCase& row = GetParam();
    FormCommunication& window = LoadWithHandle(row.handle);
    UtilityConfigPanel& p = *window.frmUtilityUI;
    const sim::HandleState before = handle->state();
    const std::string file = folder.file("round-trip.txt");

    Export(file);
    const std::string written = ReadWholeFile(file).value_or("");
    for (const std::string& line : row.fileLines)
        EXPECT_NE(written.find("\r\n" + line + "\r\n"), std::string::npos) << line;

    window.ClearCardSlots(); // the panel changed meanwhile
    Import(file);
    EXPECT_EQ(Status(), AppMsg(41));
    EXPECT_EQ(p.txtCardNoAssignment[0]->text(), QStringLiteral("0000A1B2"));
    EXPECT_EQ(p.txtCardNoAssignment[2]->text(), QStringLiteral("ABCD1234"));
    if (row.editZone)
        p.txtUtilityConfig[0]->setText(QStringLiteral("Zone_2"));
    window.Timer4_Timer();
    EXPECT_FALSE(window.CardInputError) << Status();
    EXPECT_TRUE(p.cmdUtilityApply->isEnabled()) << Status();

    const std::size_t from = handle->received().size();
    AnswerNextYesNo(true);
    Press(p.cmdUtilityApply);
    ASSERT_EQ(shellState().words.progress.ApplyInProgress, 1) << "Apply did not run: " << Status();
    ASSERT_TRUE(PumpUntil([] { return shellState().words.progress.ApplyInProgress == 0; }, 60000));

    const sim::HandleState after = handle->state();
    for (int slot : row.keptSlots) {
        EXPECT_EQ(SlotOf(after, slot), SlotOf(before, slot)) << "slot " << slot;
        EXPECT_TRUE(SlotWrites(from, slot).empty()) << "slot " << slot << " was written";
    }
    EXPECT_EQ(after.fieldText(5), before.fieldText(5)) << "the location";
    if (row.editZone) {
        EXPECT_EQ(after.fieldText(6), "Zone_2");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PanelCardsRoundTrip,
    ::testing::Values(RoundTripCase{"DualCardModel",
                                    HexCards(DualCardHandle()),
                                    {"optMasterCard=enable", "[MasterCard]\r\n1=5A5A0B0B",
                                     "1=0000A1B2", "3=ABCD1234"},
                                    {0, 2, 7, 50},
                                    true},
                      RoundTripCase{"Models9to11RearMounted",
                                    RearModel10(),
                                    {"position=rear", "1=0000A1B2", "3=ABCD1234"},
                                    {0, 2, 7},
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lokmar
