/*
 * Acts on two link states at each timer tick: a lost handle and a handle that has just answered.
 * Both go through the same check, which moves the shared state to kStateNewHandle when the ID is
 * not a known one, and both callers then test that state. A loss empties the image and the panel,
 * while an answer queues the full poll. PollHandleNow does nothing unless the check has set that
 * state first.
 */
#include "web/mirror/HandleDiscovery.h"

#include "db/PgConnection.h"
#include "link/engine/Text.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "web/mirror/HandleRecord.h"

namespace lokmar {

namespace {

constexpr int kMsgLoadProgress = 9;
constexpr int kFirstPollField = 4; // the handle's name comes first, so the notice shows it
constexpr int kLastField = 0x0B;
constexpr int kFirstMasterSlot = 50;
// The sequence ends at the reply to this slot's read; the card loop never goes past it.
constexpr int kLastPolledSlot = kBatchEndSlot;

} // namespace

// With maxCardAddress 49 this gives 12 fields, 4 mode reads, slot 50, slots 0 to 49 and slot 54,
// 68 frames in all. From 50 upwards, slot 50 is read twice, once ahead of the loop and once in it.
std::vector<PollFrame> FullPollFrames(int maxCardAddress) {
    std::vector<PollFrame> frames{{CmdReadField(kFirstPollField).text, 1}};
    for (int field = 0; field <= kLastField; ++field) {
        if (field != kFirstPollField) {
            frames.push_back({CmdReadField(field).text, 1});
        }
    }
    for (const std::string& body :
         {CmdReadSensorMode(), CmdReadLastCard(), CmdReadSensorDetection(), CmdReadAdminMode()}) {
        frames.push_back({body, 2});
    }
    frames.push_back({CmdReadCardSlot(kFirstMasterSlot).text, 1});
    const int lastSlot = std::min(maxCardAddress, kLastPolledSlot);
    for (int slot = 0; slot <= lastSlot; ++slot) {
        frames.push_back({CmdReadCardSlot(slot).text, 1});
    }
    // The poll counts as finished only at the reply to the read of slot 54.
    if (lastSlot != kLastPolledSlot) {
        frames.push_back({CmdReadCardSlot(kLastPolledSlot).text, 1});
    }
    return frames;
}

HandleDiscovery::HandleDiscovery(LinkWords& words, const AppSettings& settings,
                                 const AppMessages& messages, HandleDiscoveryParts parts)
    : words_(words), settings_(settings), messages_(messages), parts_(std::move(parts)) {}

// Closing changes only the return value; the tick still does its work. A thrown error is logged
// and swallowed here, so the timer keeps running.
bool HandleDiscovery::Timer1_Timer(bool closing) {
    try {
        if (state() == kStateNoHandle) {
            onHandleLost();
        } else if (state() == kStateHandleAnswered) {
            onHandleAnswered();
        }
    } catch (const std::exception& error) {
        parts_.logError("Timer1Error", error.what());
    }
    return !closing;
}

void HandleDiscovery::onHandleLost() {
    bool* lossUnchecked = parts_.memory ? &parts_.memory->lossUnchecked : nullptr;
    // After a check that ended in an error text, the next one asks for an empty ID. Example: the
    // check for "A" fails and the flag is set; at the next tick a leftover row of "A" can no
    // longer make the handle count as known.
    const bool checkAsLoss = lossUnchecked && *lossUnchecked;
    const std::string answer =
        ChecktbHandleConnected(checkAsLoss ? std::string() : words_.handle.HandleField[0]);
    if (lossUnchecked) {
        *lossUnchecked = answer != kNew && !answer.empty();
    }
    // A known ID or a failed check leaves the state at no handle, so the next tick asks again
    // unless the link has moved on.
    if (state() != kStateNewHandle) {
        return;
    }
    ClearHandleBuffer();
    state() = kStateIdle;
    parts_.mainWindow.ClearUtilityData();
    parts_.mainWindow.EnableUIInputs(false);
}

void HandleDiscovery::onHandleAnswered() {
    ChecktbHandleConnected(words_.handle.HandleField[0]);
    if (state() != kStateNewHandle) {
        return;
    }
    if (!utility()) {
        PollHandleNow();
    } else if (!parts_.mainWindow.isEnabled("cmdUtilityApply")) {
        parts_.mainWindow.ClearUtilityData();
        PollHandleNow();
    } else {
        // Unsaved edits stay in the panel; the handle is not read over them.
        state() = kStateIdle;
    }
}

std::string HandleDiscovery::ChecktbHandleConnected(const std::string& handleId) {
    // Without a database there is no record of known handles, so any non-empty ID is new.
    // Returning here also keeps the null store of this mode from being used.
    if (utility()) {
        if (handleId.empty()) {
            return {};
        }
        state() = kStateNewHandle;
        return kNew;
    }
    try {
        if (parts_.store->KeepConnectedHandle(handleId)) {
            return {};
        }
        state() = kStateNewHandle;
        return kNew;
    } catch (const std::exception& error) {
        if (!IsRepeatedDbOutage(error)) {
            parts_.logError("ChecktbHandleConnectedError", error.what());
        }
        // An error that is not a DbError gets the number 0: "ChecktbHandleConnectedError=0,"
        // followed by its message.
        const auto* dbError = dynamic_cast<const DbError*>(&error);
        return "ChecktbHandleConnectedError=" + std::to_string(dbError ? dbError->number() : 0L) +
               "," + error.what();
    }
}

void HandleDiscovery::PollHandleNow() {
    if (state() != kStateNewHandle) {
        return;
    }
    // Leaving the new-handle state first makes a second call return at the check above, so the
    // poll is not queued twice.
    state() = kStateFullReadRunning;
    try {
        const std::string& handleId = words_.handle.HandleField[0];
        MainWindowControls& window = parts_.mainWindow;
        if (!handleId.empty()) {
            std::string notice =
                linktext::replaceAll(messages_.AppMsg[kMsgLoadProgress], "[LM71LMRF(0)]",
                                     linktext::trimBlanks(handleId));
            window.setText("labNotics",
                           linktext::replaceAll(std::move(notice), "[ProgressPercentage]", "0"));
        }
        if (utility()) {
            window.setText("labUtility(5)", window.text("labNotics"));
        }
        parts_.bufferView.EnableSyncTimer();
        parts_.bufferView.LoadDLX4StandaloneHandleCfg();
        LoadProgressWords& progress = words_.progress;
        // Both counters restart before the first frame is queued; PollCmdCount then ends at the
        // length of the list, 68 for a limit of 49.
        progress.PollCmdCount = 0;
        progress.PollReplyCount = 0;
        progress.PollInProgress = 1;
        for (const PollFrame& frame : FullPollFrames(settings_.MaxCardAddress)) {
            queue(frame.body, frame.waitSetting == 1 ? settings_.optCmdResponseTime1
                                                     : settings_.optCmdResponseTime2);
            ++progress.PollCmdCount;
        }
    } catch (const std::exception& error) {
        parts_.logError("PollHandleNowError", error.what());
    }
}

void HandleDiscovery::ClearHandleBuffer() {
    try {
        HandleBuffer& handle = words_.handle;
        for (int field = 0; field <= 10; ++field) {
            handle.HandleField[field].clear();
        }
        handle.SensorMode.clear();
        handle.LastPresentedCard.clear();
        handle.SensorDetection.clear();
        handle.AdminMode.clear();
        // Bounded by the image, since a configured limit beyond its last slot would index past
        // CardSlot.
        for (int slot = 0; slot <= LastSlotVisited(settings_.MaxCardAddress); ++slot) {
            handle.CardSlot[slot].clear();
        }
        parts_.bufferView.LoadDLX4StandaloneHandleCfg();
    } catch (const std::exception& error) {
        parts_.logError("ClearHandleBufferError", error.what());
    }
}

void HandleDiscovery::queue(const std::string& body, const std::string& waitMs) {
    parts_.queue.SendHandleCommand(body, waitMs);
}

} // namespace lokmar
