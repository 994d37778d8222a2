#pragma once

// The write batch of Apply as a pure function of the panel's contents and the handle image:
// every frame is built and every value re-checked before anything is queued, so a batch is
// queued whole or not at all.

#include "app/panel/rules/CardJudgement.h"
#include "core/Clock.h"
#include "link/engine/HandleBuffer.h"

#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// What Apply reads from the panel (texts as the boxes hold them).
struct ApplyPanel {
    bool doorSensorDisabled = false; // chkDS(0) "Disable" ticked
    bool normalCardMode = true;      // chkMC(0) ticked
    bool dualCard = false;           // chkMC(1) ticked
    std::string adminCard;           // txtUtilityCardNo
    bool front = true;               // chkHP(0) ticked
    std::string zone;                // txtUtilityConfig(0), every model
    std::string rack;                // txtUtilityConfig(1)
    std::string name;                // txtUtilityConfig(2)
    std::string newAdminCode;        // txtUtilityK32(0)
    std::string newUserCode;         // txtUtilityK32(2)
    std::string currentAdminCode;    // txtUtilityK32(4)
    std::string currentUserCode;     // txtUtilityK32(5)
    std::string nameK32;             // txtUtilityK32(7)
    std::string rackK32;             // txtUtilityK32(8)
    bool calendarSync = false;       // chkUtilityK32
    CardBoxes cards;                 // txtCardNoAssignment(0..49)
    // The card the program itself put into each box (auto-assign, Import; empty: none) and into
    // the administrator card box: while a box still holds it, it is judged as a card from the
    // handle (CardRule.h), like the card the handle holds in that slot.
    CardBoxes placed;
    std::string placedAdminCard;
};

// The model row's parameters (model table).
struct ApplyModelRow {
    std::string parameter1; // motor parameter, detection on
    std::string parameter2; // motor parameter, detection off
    std::string parameter3; // administrator-mode time-out
};

// The box whose value a refusal names, for the window to mark red.
struct ApplyOffender {
    enum Box { None, UserCard, AdminCard, AdminCode, UserCode, Name, Zone, Rack } box = None;
    int index = -1; // the user card box
    bool operator==(const ApplyOffender&) const = default;
};

struct ApplyBatch {
    std::vector<std::string> bodies;    // command bodies in the order they go to the handle
    bool setsClock = false;             // the batch holds "1C06"
    std::string clockTag;               // "( MMM-DD-YYYY  HH:NN:SS )" for the sync label
    std::optional<CardVerdict> refusal; // set: nothing may be queued
    ApplyOffender offender;             // the box the refusal names
};

// The panel's cards beside the handle's, as the card judgement reads them.
PanelCardTexts CardTextsOf(const ApplyPanel& panel, const HandleBuffer& handle);

// Builds the batch for the handle `model` (ModelOfField01). `now` stamps field 08, the clock
// frame and the tag alike. Slots above maxCardAddress are left out, but the batch always ends
// with the write and read of slot 54.
ApplyBatch BuildApplyBatch(const ApplyPanel& panel, const HandleBuffer& handle, int model,
                           const ApplyModelRow& row, int maxCardAddress, const LocalDateTime& now);

} // namespace lokmar
