#include "web/SetHandleJob.h"

#include "core/DateFormat.h"
#include "link/fieldengine/FieldText.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "platform/TextTrim.h"
#include "web/RequestText.h"

#include <algorithm>
#include <string>

namespace lokmar {

namespace {

// Request fields: 0 "setHandle", 1 password, 2 handle ID, 3 zone, 4 rack, 5 position, 6 new
// password, 7 door sensor, 8-12 administrator cards, 13 on user cards. The row to answer is
// carried beside the request, never inside it.
constexpr std::size_t kZone = 3, kRack = 4, kPosition = 5, kNewPassword = 6, kDoorSensor = 7,
                      kFirstAdminCard = 8, kAdminCards = 5, kFirstUserCard = 13;
constexpr int kFirstAdminSlot = 50;
const std::string kEmptyCard = "FFFFFFFF";

std::string CharAt(const std::string& text, std::size_t at) {
    return at < text.size() ? text.substr(at, 1) : std::string();
}

bool HasBlank(const std::string& text) {
    return text.find(' ') != std::string::npos;
}

std::string IfEight(const std::string& parameter, const std::string& otherwise = "") {
    return parameter.size() == 8 ? parameter : otherwise;
}

} // namespace

SetHandleJob::SetHandleJob(LinkWords& words, const AppSettings& settings, SetHandleJobParts parts)
    : words_(words), settings_(settings), parts_(std::move(parts)) {}

void SetHandleJob::queue(CommandBody body) {
    planned_.push_back(std::move(body));
}

void SetHandleJob::writeField(int field, const std::string& value) {
    words_.handle.HandleField[static_cast<std::size_t>(field)].clear();
    queue(CmdWriteField(field, value));
    queue(CmdReadField(field));
}

void SetHandleJob::writeSlot(int slot, const std::string& card) {
    words_.handle.CardSlot[static_cast<std::size_t>(slot)].clear();
    queue(CmdWriteCardSlot(slot, card));
}

// The job's frames go to the queue whole or not at all: a value that cannot travel in a frame
// (the broker lets none through) fails the job before anything reaches the handle.
void SetHandleJob::StartsetHandle(const WebRequestInHand& job) {
    MoveWebJob(words_.jobs.Proc_setHandleFlag, WebJobEvent::Start);
    planned_.clear();
    const std::vector<std::string> f = SplitRequest(job.request);
    if (f.size() < kFirstUserCard) {
        // Read as empty, the missing fields would wipe the handle's slots.
        fail("the request holds " + std::to_string(f.size()) + " fields, " +
             std::to_string(kFirstUserCard) + " are needed");
        return;
    }
    planFrames(f);
    // The frames go only to the handle the request was checked against.
    run_ = MakeFrameRun(job.handleId);
    words_.jobs.setHandleRun = run_;
    if (!parts_.queue.SendHandleCommands(planned_, settings_.optCmdResponseTime1, run_)) {
        fail("a value of the request cannot travel in a frame to the handle");
    }
    planned_.clear();
}

void SetHandleJob::planFrames(const std::vector<std::string>& f) {
    HandleBuffer& handle = words_.handle;
    const int model = ModelOfField01(handle.HandleField[1]);
    const auto modelIndex = static_cast<std::size_t>(model);

    const std::pair<std::size_t, int> textFields[] = {
        {kZone, 0x06}, {kRack, 0x07}, {kPosition, 0x05}};
    for (const auto& [requestField, field] : textFields) {
        if (!f[requestField].empty()) {
            writeField(field, f[requestField]);
        }
    }
    writeField(0x08, FormatDateText(parts_.clock.localNow(), "YYYY/MM/DD HH:NN:SS").substr(0, 16));
    if (!f[kNewPassword].empty() && !HasBlank(f[kNewPassword])) {
        writeField(0x09, f[kNewPassword]);
    }

    const std::string& door = f[kDoorSensor];
    std::string doorCode;
    if (!door.empty() && !HasBlank(door)) {
        if (door == "00" || door == "01") {
            doorCode = door;
            handle.SensorDetection.clear();
            queue(CmdWriteSensorDetection(door == "00" ? "01" : "00"));
            queue(CommandBody::Built(CmdReadSensorDetection()));
            const std::string& motor = door == "00" ? parts_.models.ModelParameter2[modelIndex]
                                                    : parts_.models.ModelParameter1[modelIndex];
            if (motor.size() == 8) {
                queue(CmdWriteMotorParameter(motor));
            }
        }
    } else {
        doorCode = DetectionSummary(std::string(TrimSpaces(handle.SensorDetection)).substr(0, 2));
    }

    std::vector<std::string> adminCards(f.begin() + kFirstAdminCard,
                                        f.begin() + kFirstAdminCard + kAdminCards);
    std::string summary;
    if (CharAt(handle.HandleField[1], 1) != "1") {
        std::fill(adminCards.begin(), adminCards.end(), std::string());
        summary = "00," + doorCode;
    } else {
        const std::string timeout = IfEight(parts_.models.ModelParameter3[modelIndex], "0A");
        const bool none = std::all_of(adminCards.begin(), adminCards.end(),
                                      [](const std::string& card) { return card.empty(); });
        handle.AdminMode.clear();
        queue(CmdWriteAdminMode(none ? "00" : "01", timeout));
        queue(CommandBody::Built(CmdReadAdminMode()));
        summary = (none ? "10," : "11,") + doorCode;
    }
    writeField(0x0A, summary);
    planCards(f, adminCards);
}

void SetHandleJob::planCards(const std::vector<std::string>& f,
                             const std::vector<std::string>& adminCards) {
    // The user cards fill the slots from 0 on, as many as the request carries up to
    // MaxCardAddress (a 51st card and later ones go to the administrator slots); the slots they
    // do not reach take the administrator cards from slot 50 on, or are emptied.
    const std::vector<std::string> cards(f.begin() + kFirstUserCard, f.end());
    const int last = std::clamp(settings_.MaxCardAddress, -1, kLastAddressableSlot);
    for (int slot = 0; slot <= last; ++slot) {
        const auto at = static_cast<std::size_t>(slot);
        const std::string& held = words_.handle.CardSlot[at];
        const bool admin = slot >= kFirstAdminSlot;
        const bool carried = at < cards.size();
        const std::string card =
            carried ? cards[at]
                    : (admin ? adminCards[static_cast<std::size_t>(slot - kFirstAdminSlot)]
                             : std::string());
        const bool explicitEmpty = carried && card.empty();
        if (!card.empty() || explicitEmpty) {
            const std::string target = card.empty() ? kEmptyCard : card;
            if (explicitEmpty || target != held) {
                writeSlot(slot, target);
            }
            queue(CmdReadCardSlot(slot));
        } else if (held != kEmptyCard || slot == last) {
            writeSlot(slot, kEmptyCard);
            queue(CmdReadCardSlot(slot));
        } else if (admin) {
            queue(CmdReadCardSlot(slot));
        }
    }
    // Every sequence the program waits for ends with the read of slot 54.
    if (last < kBatchEndSlot) {
        queue(CmdReadCardSlot(kBatchEndSlot));
    }
}

// The words were reset under a running job (a new port scan), or replaced by another job: the
// job this timer holds is answered as failed before anything else happens.
bool SetHandleJob::dropJobTakenAway() {
    const bool idle = words_.jobs.Proc_setHandleFlag == WebJobState::Idle;
    if (!jobInHand_ || (!idle && words_.jobs.Proc_setHandleRequest == *jobInHand_)) {
        return false;
    }
    const std::string reason = idle ? "the link was started again under it (a new port scan)"
                                    : "another job took its place";
    withdrawFrames(reason);
    logFailure(jobInHand_->transactionId, reason);
    parts_.answer(jobInHand_->transactionId, "setHandle_fail");
    jobInHand_.reset();
    return true;
}

// None of the frames of a job that ends may still go out: they are taken off the queue.
void SetHandleJob::withdrawFrames(const std::string& reason) {
    if (run_) {
        parts_.queue.withdraw(run_, reason);
        run_.reset();
    }
    words_.jobs.setHandleRun.reset();
}

// Why the handle on the link is not the one the job was checked against; empty when it is.
std::string SetHandleJob::handleChange(const WebRequestInHand& job) const {
    if (words_.link.HandleConnectionFlag == 0 || words_.handle.HandleField[0].empty()) {
        return "no handle answers on the link";
    }
    if (words_.handle.HandleField[0] != job.handleId) {
        return "the request was checked against handle " + SafeMixXX(job.handleId) +
               ", the link now holds " + SafeMixXX(words_.handle.HandleField[0]);
    }
    return {};
}

void SetHandleJob::watchProgress() {
    const std::pair<int, std::size_t> progress{WebJobDigit(words_.jobs.Proc_setHandleFlag),
                                               parts_.queue.size()};
    const auto now = parts_.clock.steadyNow();
    if (progress != lastProgress_) {
        lastProgress_ = progress;
        lastProgressAt_ = now;
    } else if (now - lastProgressAt_ > kStallTimeout) {
        fail("nothing moved for " + std::to_string(kStallTimeout.count()) + " s in state " +
             std::to_string(progress.first) + " with " + std::to_string(progress.second) +
             " frames queued");
    }
}

void SetHandleJob::fail(std::string reason) {
    withdrawFrames(reason);
    if (failure_.empty()) {
        failure_ = std::move(reason);
    }
    MoveWebJob(words_.jobs.Proc_setHandleFlag, WebJobEvent::Fail);
}

// Why the finished job fails, the first cause found; empty when it succeeded.
std::string SetHandleJob::failureOfFinishedJob() const {
    if (!failure_.empty()) {
        return failure_;
    }
    if (words_.link.HandleConnectionFlag == 0) {
        return "the handle was lost before its read-back was stored";
    }
    const std::string storeFailure = parts_.storeFailure ? parts_.storeFailure() : std::string();
    return storeFailure.empty() ? std::string()
                                : "the read-back could not be stored: " + storeFailure;
}

void SetHandleJob::logFailure(const std::string& transactionId, const std::string& reason) const {
    if (parts_.logFailure) {
        parts_.logFailure(SetHandleFailLogLine(transactionId, reason));
    }
}

bool SetHandleJob::Timer2_Timer(bool closing) {
    dropJobTakenAway();
    const WebJobState& state = words_.jobs.Proc_setHandleFlag;
    bool keepRunning = true;
    switch (state) {
    case WebJobState::Idle:
        keepRunning = false;
        break;
    case WebJobState::Accepted:
        takeUpJob();
        break;
    case WebJobState::Queued:
        if (words_.link.HandleConnectionFlag == 0) {
            fail("the handle was lost while the job's frames were under way");
        } else if (run_ && run_->withdrawn()) {
            fail("its frames were withdrawn: " + run_->withdrawnBecause());
        } else {
            watchProgress();
        }
        break;
    case WebJobState::ReadBack:
        parts_.showStatus("Finish send to h/w");
        break;
    case WebJobState::StoringConnected:
        parts_.showStatus("updating tbhandle_connected");
        break;
    case WebJobState::StoringHandle:
        parts_.showStatus("updating tbhandle, linkcardtohandle");
        break;
    default:
        break;
    }
    if (state == WebJobState::Finished) {
        const std::string failure = failureOfFinishedJob();
        if (!failure.empty()) {
            logFailure(jobInHand_.value_or(words_.jobs.Proc_setHandleRequest).transactionId,
                       failure);
        }
        DoServer_response(failure.empty() ? 1 : 0);
        keepRunning = false;
    }
    return keepRunning && !closing;
}

// The job is started only on the handle it was checked against: one that took the port since
// (or none) fails it before a frame is queued.
void SetHandleJob::takeUpJob() {
    if (parts_.earlierSequenceRunning && parts_.earlierSequenceRunning()) {
        parts_.showStatus("waiting for the link");
        watchProgress();
        return;
    }
    jobInHand_ = words_.jobs.Proc_setHandleRequest;
    failure_.clear();
    if (const std::string change = handleChange(*jobInHand_); !change.empty()) {
        fail("the handle changed before the job began: " + change);
        return;
    }
    StartsetHandle(*jobInHand_);
}

int SetHandleJob::DoServer_response(int result) {
    const WebRequestInHand job = jobInHand_.value_or(words_.jobs.Proc_setHandleRequest);
    withdrawFrames("the job was answered");
    parts_.answer(job.transactionId, result == 1 ? "setHandle_success" : "setHandle_fail");
    words_.jobs.Proc_setHandleRequest = {};
    MoveWebJob(words_.jobs.Proc_setHandleFlag, WebJobEvent::Answered);
    jobInHand_.reset();
    failure_.clear();
    lastProgress_ = {-1, 0};
    if (parts_.cleanUp) {
        parts_.cleanUp();
    }
    return result;
}

} // namespace lokmar
