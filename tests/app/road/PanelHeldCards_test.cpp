// Cards the handle holds that the card rule would refuse (a card in two slots, eight zeros, a
// text that is no card) in the window against the simulated handle: Apply writes the technician's
// edit and leaves them as they are, the indicator points them out as a warning, a typed card that
// clashes with one is refused before Apply asks anything, and the status line follows the
// read-back of the batch until it ends.
#include "PanelEditingSupport.h"

#include "app/widgets/PanelText.h"

#include <QLabel>
#include <cstdio>

namespace lokmar {
namespace {

using test::GeneralHandle;
using test::SlotOf;

constexpr const char* kHeldTwice = "12345678";

sim::HandleState Model10() {
    sim::HandleState state = GeneralHandle();
    state.setField(0x01, "01:");
    state.setField(0x04, "Door10");
    state.setField(0x09, "111111222222");
    return state;
}

struct HeldCase {
    const char* name;
    std::map<int, std::string> held; // slot -> card, as the handle holds it
    bool model10;                    // else a general dual-card model
    std::vector<int> warnedSlots;    // one-based, beside the card area's heading
    bool adminWarning;               // beside the administrator card box
    int edited;                      // the field the technician edits
    std::string value;               // and its new text
};

void PrintTo(const HeldCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<HeldCase>& Cases() {
    static const std::vector<HeldCase> rows{
        {"HeldDuplicate",
         {{6, kHeldTwice}, {7, kHeldTwice}},
         true,
         {7, 8},
         false,
         4,
         "Door10-West"},
        {"HeldEightZeros", {{7, "00000000"}}, true, {8}, false, 4, "Door10-West"},
        {"HeldNonHexText", {{7, "0A1B2C3G"}}, true, {8}, false, 4, "Door10-West"},
        {"HeldAdministratorZeros", {{50, "00000000"}}, false, {}, true, 6, "Zone2"},
        // Slot 7 holds it as well (GeneralHandle): both are pointed out.
        {"HeldAdministratorAlsoAUserCard", {{50, "00000001"}}, false, {8}, true, 6, "Zone2"},
    };
    return rows;
}

// A model 10 handle, or a general dual-card one, holding these cards.
sim::HandleState Holding(const std::map<int, std::string>& held, bool model10) {
    sim::HandleState state = model10 ? Model10() : GeneralHandle();
    if (!model10)
        state.adminMode = "010A"; // dual card
    for (const auto& [slot, card] : held)
        SlotOf(state, slot) = card;
    return state;
}

class HeldCardsFixture : public test::PanelEditingFixture {
protected:
    static FormCommunication& Window() { return Forms::Default<FormCommunication>(); }
    static UtilityConfigPanel& Panel() { return *Window().frmUtilityUI; }
    static std::string Status() { return Bytes(Panel().labUtility[5]->text()); }
    // A control of the panel by its name.
    static QLabel* Control(const char* name) {
        return Panel().findChild<QLabel*>(QLatin1String(name));
    }
    // The frames written to a card slot since `from`.
    std::size_t SlotWrites(std::size_t from, int slot) const {
        char head[8];
        std::snprintf(head, sizeof head, "4105%02X", slot);
        std::size_t writes = 0;
        for (const std::string& frame : FramesFrom(from))
            writes += frame.rfind("\x11\x02" + std::string(head), 0) == 0 ? 1 : 0;
        return writes;
    }
};

class PanelHeldCards : public HeldCardsFixture, public ::testing::WithParamInterface<HeldCase> {
protected:
    static QLineEdit* EditedBox(int field) {
        return field == 4 ? Panel().txtUtilityK32[7] : Panel().txtUtilityConfig[0];
    }
};

TEST_P(PanelHeldCards, ApplyWritesTheEditAndLeavesTheHeldCards) {
    const HeldCase& row = GetParam();
    FormCommunication& window = LoadWithHandle(Holding(row.held, row.model10));
    UtilityConfigPanel& p = Panel();
    window.Timer4_Timer();

    // Pointed out as a warning, blocking nothing.
    QLabel* picture = Control("imgCardSlotWarning");
    QLabel* label = Control("labCardSlotWarning");
    QLabel* warningTemplate = Control("imgShowTextTemplate(4)");
    EXPECT_TRUE(picture && label && warningTemplate) << "the panel has no warning indicator";
    if (picture && label && warningTemplate) {
        EXPECT_EQ(picture->isVisibleTo(&p), !row.warnedSlots.empty());
        EXPECT_EQ(label->isVisibleTo(&p), !row.warnedSlots.empty());
        for (int slot : row.warnedSlots) {
            EXPECT_TRUE(label->text().contains(QString::number(slot)))
                << label->text().toStdString();
            EXPECT_TRUE(picture->toolTip().contains(QStringLiteral("Card slot %1 holds").arg(slot)))
                << picture->toolTip().toStdString();
        }
        QLabel* adminIndicator = p.imgShowText[6];
        EXPECT_EQ(adminIndicator->isVisibleTo(&p), row.adminWarning);
        if (row.adminWarning) {
            EXPECT_EQ(adminIndicator->pixmap().toImage(), warningTemplate->pixmap().toImage())
                << "the warning picture, not the cross";
        }
    }
    if (row.adminWarning) {
        EXPECT_EQ(window.fieldStates.AdminCardState, 1);
        EXPECT_FALSE(UtilityConfigPanel::TextIsRed(p.txtUtilityCardNo));
    }
    EXPECT_EQ(Status(), AppMsg(51));
    EXPECT_FALSE(window.CardInputError);
    EXPECT_TRUE(p.cmdUtilityApply->isEnabled());
    // Leaving a held box does not refuse it: the box check judges as Apply does.
    for (const auto& [slot, card] : row.held) {
        if (slot < 50)
            EXPECT_FALSE(window.txtCardNoAssignment_Validate(slot)) << "slot " << slot;
        else
            EXPECT_FALSE(window.txtUtilityCardNo_Validate());
    }

    EditedBox(row.edited)->setText(QString::fromStdString(row.value));
    window.Timer4_Timer();
    const sim::HandleState before = handle->state();
    const std::size_t from = handle->received().size();
    AnswerNextYesNo(true);
    Press(p.cmdUtilityApply);
    ASSERT_EQ(shellState().words.progress.ApplyInProgress, 1) << "Apply refused: " << Status();

    // The status line follows the read-back until the batch ends: never "Ready." meanwhile, even
    // right after an indicator tick.
    window.Timer4_Timer();
    EXPECT_NE(Status(), AppMsg(51)) << "a tick while the batch runs";
    std::vector<std::string> readyWhileRunning;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (shellState().words.progress.ApplyInProgress != 1)
                return true;
            if (Status() == AppMsg(51))
                readyWhileRunning.push_back(Status());
            return false;
        },
        60000))
        << "the batch did not end";
    EXPECT_TRUE(readyWhileRunning.empty()) << readyWhileRunning.size() << " samples read Ready.";
    Pump(1200); // the next ticks judge the panel again
    EXPECT_EQ(Status(), AppMsg(51)) << "once the read-back has ended";

    const sim::HandleState after = handle->state();
    EXPECT_EQ(after.fieldText(row.edited), row.value);
    for (const auto& [slot, card] : row.held) {
        EXPECT_EQ(SlotOf(after, slot), SlotOf(before, slot)) << "slot " << slot;
        EXPECT_EQ(SlotWrites(from, slot), 0u) << "slot " << slot << " was rewritten";
    }
}

INSTANTIATE_TEST_SUITE_P(Held, PanelHeldCards, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A card the technician types is Apply's to write: judged against every card, the held ones
// included, and refused before the question, never after it.
struct TypedCase {
    const char* what;
    std::map<int, std::string> held;
    bool model10;
    std::string typed; // into box 21 (zero-based 20)
    int message;
};

void PrintTo(const TypedCase& row, std::ostream* out) {
    *out << row.what;
}

class PanelTypedCards : public HeldCardsFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(PanelTypedCards, RefusedBeforeTheQuestion) {
    {
        const TypedCase& c = GetParam();
        FormCommunication& window = LoadWithHandle(Holding(c.held, c.model10));
        UtilityConfigPanel& p = Panel();
        p.txtCardNoAssignment[20]->setText(QString::fromStdString(c.typed));

        // The question, had it been asked, is answered no; whoever answers it, its message stays
        // in the dialog's arguments.
        DialogArgs().DialogMessage.clear();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [] {
            if (auto* dialog = Forms::IfLoaded<FormConfirmYESNO>(); dialog && dialog->isVisible())
                dialog->ChooseNo();
        });
        watch.start(10);
        const std::size_t from = handle->received().size();
        Press(p.cmdUtilityApply);
        Pump(300);
        watch.stop();
        const bool asked = DialogArgs().DialogMessage == PanelMessage(38);

        EXPECT_FALSE(asked) << "Apply asked, then refused";
        EXPECT_EQ(shellState().words.progress.ApplyInProgress, 0);
        EXPECT_TRUE(window.StatusHeld());
        EXPECT_TRUE(UtilityConfigPanel::TextIsRed(p.txtCardNoAssignment[20]));
        const QString expected =
            PanelMessage(c.message, {{"[CardNo]", c.typed}, {"[CardSlotIndex]", "7"}});
        EXPECT_EQ(Status(), Bytes(expected));
        EXPECT_EQ(SlotWrites(from, 20), 0u);
        // The box's own check says the same.
        EXPECT_TRUE(window.txtCardNoAssignment_Validate(20));
        EXPECT_EQ(Status(), Bytes(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, PanelTypedCards,
    ::testing::Values(
        TypedCase{"CopyOfACardTheHandleHoldsTwice",
                  {{6, kHeldTwice}, {7, kHeldTwice}},
                  true,
                  kHeldTwice,
                  27},
        TypedCase{"TheAdministratorCardTheHandleHolds", {{50, "24682468"}}, false, "24682468", 30},
        TypedCase{"EightZerosBesideHeldEightZeros", {{7, "00000000"}}, true, "00000000", 31}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace lokmar
