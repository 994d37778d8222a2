/*
 * Compares the panel's contents with the handle image and lists the command bodies that bring the
 * handle in line, without sending anything. BuildApplyBatch runs the steps in sending order, and
 * each step adds its bodies through a BatchWriter. A refusal does not stop the steps: the writer
 * keeps the first one, and the bodies are thrown away at the end. Step order therefore decides
 * both what the handle receives first and which refusal the user sees. The administrator mode step
 * has to come before field 0A, which carries its result.
 */
#include "app/panel/rules/ApplyBatch.h"

#include "app/panel/rules/CardJudgement.h"
#include "app/panel/rules/FieldVerdicts.h"
#include "core/DateFormat.h"
#include "link/engine/Text.h"
#include "link/protocol/HandleCommands.h"

#include <algorithm>

namespace lokmar {

namespace {

using linktext::charAt;
using linktext::trimBlanks;

// Written to a slot to empty it, and also what an empty slot reads as.
constexpr std::string_view kEmptyCard = "FFFFFFFF";

// These numbers travel in the refusal's CardVerdict. Card slots use 32, the passcode field 53, and
// the remaining commands 48.
enum RefusalMessage {
    kMsgNotEightDigits = 32,
    kMsgFieldRefused = 48,
    kMsgPasscodeIncomplete = 53,
};

// Collects the bodies in order; the first body that cannot be built refuses the whole batch.
class BatchWriter {
public:
    explicit BatchWriter(ApplyBatch& batch) : batch_(batch) {}

    void queue(std::string body) { batch_.bodies.push_back(std::move(body)); }
    // For bodies that may fail to build: a failed one adds nothing and becomes a refusal with the
    // given message and box.
    void queue(const CommandBody& body, int refusalMessage, ApplyOffender offender = {}) {
        if (body.ok())
            queue(body.text);
        else
            refuse({false, refusalMessage, {}, 0}, offender);
    }
    void refuse(CardVerdict refusal, ApplyOffender offender = {}) {
        // Later refusals are dropped, so verdict and offender always belong together and name the
        // first problem in step order.
        if (!batch_.refusal) {
            batch_.refusal = std::move(refusal);
            batch_.offender = offender;
        }
    }
    bool refused() const { return batch_.refusal.has_value(); }

private:
    ApplyBatch& batch_;
};

std::string AdminModeTimeout(const ApplyModelRow& row) {
    // Only a parameter of exactly eight characters is used; with any other length, an empty one
    // included, the time-out is "0A".
    return row.parameter3.size() == 8 ? row.parameter3 : "0A";
}

// Steps for the door sensor: the detection word S ("01" off, "00" on).
void QueueDoorSensor(BatchWriter& out, const std::string& s, const HandleBuffer& handle,
                     const ApplyModelRow& row) {
    // The word and its motor parameter are written only on a change, while the read at the end is
    // queued every time.
    if (s != handle.SensorDetection) {
        out.queue(CmdWriteSensorDetection(s), kMsgFieldRefused);
        const std::string& motor = s == "01" ? row.parameter2 : row.parameter1;
        // A motor parameter of another length is left out without refusing the batch.
        if (motor.size() == 8)
            out.queue(CmdWriteMotorParameter(motor), kMsgFieldRefused);
    }
    out.queue(CmdReadSensorDetection());
}

// The administrator mode; returns the mode character the handle will hold.
std::string QueueAdminMode(BatchWriter& out, const ApplyPanel& panel, const HandleBuffer& handle,
                           const ApplyModelRow& row) {
    std::string mode = charAt(handle.AdminMode, 2);
    // Only the first two characters decide. A stored text that starts with neither word is neither
    // on nor off.
    const bool on = handle.AdminMode.rfind("01", 0) == 0;
    const bool off = handle.AdminMode.rfind("00", 0) == 0;
    const bool card = !panel.adminCard.empty();
    std::string write; // "00" or "01", empty for no write
    // With the option, the mode is switched off when it is on but the card is missing or normal
    // mode is chosen, and switched on when it is off and a card is given in dual mode. Stored
    // "01", a card and normal mode give "00", for example. In other cases nothing is written.
    if (charAt(trimBlanks(handle.HandleField[1]), 2) == "1") {
        if ((!card && on) || (card && panel.normalCardMode && on))
            write = "00";
        else if (card && !panel.normalCardMode && off)
            write = "01";
    } else if (card) {
        // Without the option, a card in the box leads to an explicit "off", whatever the handle
        // holds.
        write = "00";
    }
    if (!write.empty()) {
        out.queue(CmdWriteAdminMode(write, AdminModeTimeout(row)), kMsgFieldRefused);
        out.queue(CmdReadAdminMode());
        // Field 0A must describe the handle after this batch, so a queued write replaces the
        // stored character: "01" gives "1".
        mode = write.substr(1);
    }
    return mode;
}

void QueueField(BatchWriter& out, int field, const std::string& value, int refusalMessage,
                ApplyOffender offender = {}) {
    // The read directly after the write fetches what the handle then holds in that field.
    out.queue(CmdWriteField(field, value), refusalMessage, offender);
    out.queue(CmdReadField(field), refusalMessage, offender);
}

// A text field is written when it differs from what the handle holds (an empty box empties it).
void QueueTextField(BatchWriter& out, int field, const std::string& text,
                    const HandleBuffer& handle, ApplyOffender::Box box) {
    // The stored text is compared without its padding: a stored "A1" followed by blanks equals
    // "A1" in the box and causes no write.
    const std::string stored = trimBlanks(handle.HandleField[static_cast<std::size_t>(field)]);
    const bool changed = text.empty() ? !stored.empty() : stored != text;
    if (changed)
        QueueField(out, field, text, kMsgFieldRefused, {box, -1});
}

void QueueCodes(BatchWriter& out, const ApplyPanel& panel) {
    // Both codes share field 09, so changing one means sending the other too. An empty new code
    // box falls back to the current code.
    const std::string& admin =
        panel.newAdminCode.empty() ? panel.currentAdminCode : panel.newAdminCode;
    const std::string& user = panel.newUserCode.empty() ? panel.currentUserCode : panel.newUserCode;
    if (!IsPasscodeText(admin) || !IsPasscodeText(user)) {
        out.refuse(
            {false, kMsgPasscodeIncomplete, {}, 0},
            {IsPasscodeText(admin) ? ApplyOffender::UserCode : ApplyOffender::AdminCode, -1});
        return;
    }
    QueueField(out, 9, admin + user, kMsgPasscodeIncomplete);
}

void QueueSlot(BatchWriter& out, int slot, const std::string& card, bool write,
               ApplyOffender offender = {}) {
    // With write false the slot is only read back, which is how an unchanged card passes through.
    if (write)
        out.queue(CmdWriteCardSlot(slot, card), kMsgNotEightDigits, offender);
    out.queue(CmdReadCardSlot(slot), kMsgNotEightDigits, offender);
}

// Only the cards Apply writes are judged (CardJudgement.h); a held card is read back as it is.
void JudgeWrittenCards(BatchWriter& out, const ApplyPanel& panel, const HandleBuffer& handle,
                       bool models9to11, int maxCardAddress) {
    // Slot 50 is judged only for general models whose addresses reach it. For models 9 to 11 it is
    // emptied by QueueAdministratorSlots, so there is no typed card to judge.
    const CardJudgement judgement = JudgeCards(CardTextsOf(panel, handle), maxCardAddress,
                                               !models9to11 && maxCardAddress >= kAdminCardSlot);
    if (!judgement.refusal)
        return;
    const int slot = judgement.refusedSlot;
    out.refuse(*judgement.refusal, slot == kAdminCardSlot
                                       ? ApplyOffender{ApplyOffender::AdminCard, -1}
                                       : ApplyOffender{ApplyOffender::UserCard, slot});
}

// What the handle already holds is not written again, only read back.
void QueueUserSlots(BatchWriter& out, const ApplyPanel& panel, const HandleBuffer& handle,
                    int lastSlot) {
    // The lower limit wins: maxCardAddress 30 covers slots 0 to 30, and 53 still ends at the last
    // user box.
    for (int i = 0; i <= std::min(lastSlot, kUserCardSlots - 1); ++i) {
        const std::string& box = panel.cards[static_cast<std::size_t>(i)];
        const std::string& stored = handle.CardSlot[static_cast<std::size_t>(i)];
        if (!box.empty()) {
            // A filled box is always read back, but written only when it differs from the stored
            // card.
            QueueSlot(out, i, box, box != stored, {ApplyOffender::UserCard, i});
        } else if (stored != kEmptyCard && !stored.empty()) {
            // An emptied box erases the stored card. When both sides are empty, the slot is
            // skipped without even a read.
            QueueSlot(out, i, std::string(kEmptyCard), true);
        }
    }
}

void QueueAdministratorSlots(BatchWriter& out, const ApplyPanel& panel, const HandleBuffer& handle,
                             bool models9to11, int maxCardAddress) {
    if (maxCardAddress >= 50) {
        if (models9to11) {
            QueueSlot(out, 50, std::string(kEmptyCard), true);
        } else {
            const std::string card =
                panel.adminCard.empty() ? std::string(kEmptyCard) : panel.adminCard;
            // An unchanged administrator card is neither written nor read here, unlike a user
            // card.
            if (card != handle.CardSlot[50])
                QueueSlot(out, 50, card, true, {ApplyOffender::AdminCard, -1});
        }
    }
    // Slots 51 to 53 have no box on the panel and are emptied where they are not empty yet. With
    // maxCardAddress 52, slot 53 is left out.
    for (int slot = 51; slot <= 53 && slot <= maxCardAddress; ++slot) {
        if (handle.CardSlot[static_cast<std::size_t>(slot)] != kEmptyCard)
            QueueSlot(out, slot, std::string(kEmptyCard), true);
    }
    QueueSlot(out, kBatchEndSlot, std::string(kEmptyCard), true);
}

} // namespace

PanelCardTexts CardTextsOf(const ApplyPanel& panel, const HandleBuffer& handle) {
    PanelCardTexts cards;
    cards.boxes = panel.cards;
    // The image also holds slots from 50 upwards; only the user slots are copied here, and slot 50
    // goes into heldAdminCard below.
    std::copy_n(handle.CardSlot.begin(), kUserCardSlots, cards.held.begin());
    cards.placed = panel.placed;
    cards.adminCard = panel.adminCard;
    cards.heldAdminCard = handle.CardSlot[kAdminCardSlot];
    cards.placedAdminCard = panel.placedAdminCard;
    return cards;
}

ApplyBatch BuildApplyBatch(const ApplyPanel& panel, const HandleBuffer& handle, int model,
                           const ApplyModelRow& row, int maxCardAddress, const LocalDateTime& now) {
    ApplyBatch batch;
    BatchWriter out(batch);
    const bool models9to11 = IsModel9to11(model);
    // Checked before all steps, so this refusal takes precedence over any that follow.
    if (panel.dualCard && panel.adminCard.empty())
        out.refuse({false, kMsgNotEightDigits, {}, 0}, {ApplyOffender::AdminCard, -1});

    const std::string s = panel.doorSensorDisabled ? "01" : "00";
    QueueDoorSensor(out, s, handle, row);
    const std::string mode = QueueAdminMode(out, panel, handle, row);
    // The cut at 16 characters drops the seconds and leaves "YYYY/MM/DD HH:NN".
    QueueField(out, 8, FormatDateText(now, "YYYY/MM/DD HH:NN:SS").substr(0, 16), kMsgFieldRefused);
    if (models9to11)
        QueueCodes(out, panel);
    // Field 0A carries "01" for detection on, as every other writer of it does.
    const std::string detectionOn = s == "00" ? "01" : "00";
    // An option character "1", mode "0" and detection on give "10,01".
    QueueField(out, 10, charAt(trimBlanks(handle.HandleField[1]), 2) + mode + "," + detectionOn,
               kMsgFieldRefused);

    QueueTextField(out, 4, models9to11 ? panel.nameK32 : panel.name, handle, ApplyOffender::Name);
    QueueTextField(out, 6, panel.zone, handle, ApplyOffender::Zone);
    QueueTextField(out, 7, models9to11 ? panel.rackK32 : panel.rack, handle, ApplyOffender::Rack);
    // This value comes from a tick rather than a text box, so a refusal has no box to mark.
    QueueTextField(out, 5, panel.front ? "front" : "rear", handle, ApplyOffender::None);

    if (models9to11 && panel.calendarSync) {
        batch.clockTag = "( " + FormatDateText(now, "MMM-DD-YYYY  HH:NN:SS") + " )";
        out.queue(CmdSetClock(FormatDateText(now, "YYMMDDHHNNSS")), kMsgFieldRefused);
        out.queue(CmdClockFollowUp());
        batch.setsClock = true;
    }
    // Judged before the slots are queued, so a bad card is reported with the card rule's own
    // verdict and not with the general message of a slot command that fails to build.
    JudgeWrittenCards(out, panel, handle, models9to11, maxCardAddress);
    QueueUserSlots(out, panel, handle, maxCardAddress);
    QueueAdministratorSlots(out, panel, handle, models9to11, maxCardAddress);
    // The steps kept adding bodies after the refusal; emptying the list here is what makes the
    // batch whole or nothing.
    if (out.refused())
        batch.bodies.clear();
    return batch;
}

} // namespace lokmar
