#include "web/SetHandleJob.h"

#include "core/DateFormat.h"
#include "core/Ini.h"
#include "link/fieldengine/FieldText.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "platform/TextTrim.h"
#include "web/RequestText.h"

#include <algorithm>

namespace lokmar {

namespace {

enum JobState : std::int16_t {
    kIdle = 0,
    kAccepted = 1,
    kQueued = 2,
    kReadBack = 3,
    kStoringConnected = 4,
    kStoringHandle = 5,
    kFinished = 6,
};

// Job fields: 0 transaction_id, 1 "setHandle", 2 password, 3 handle ID, 4 zone, 5 rack,
// 6 position, 7 new password, 8 door sensor, 9-13 administrator cards, 14 on user cards.
constexpr std::size_t kZone = 4, kRack = 5, kPosition = 6, kNewPassword = 7, kDoorSensor = 8,
                      kFirstAdminCard = 9, kAdminCards = 5, kFirstUserCard = 14;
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

void SetHandleJob::queue(const std::string& body) {
    parts_.queue.SendDirectCmd(WrapCommandFrame(body), settings_.optCmdResponseTime1);
}

void SetHandleJob::writeField(int field, const std::string& value) {
    const CommandBody write = CmdWriteField(field, value);
    const CommandBody read = CmdReadField(field);
    if (!write.ok() || !read.ok()) {
        return; // the broker lets no such value through; nothing unsafe goes out
    }
    words_.handle.HandleField[static_cast<std::size_t>(field)].clear();
    queue(write.text);
    queue(read.text);
}

void SetHandleJob::StartsetHandle(const std::string& job) {
    words_.jobs.Proc_setHandleFlag = kQueued;
    const std::vector<std::string> f = SplitRequest(job);
    if (f.size() < kFirstUserCard) {
        failed_ = true; // read as empty, the missing fields would wipe the handle's slots
        words_.jobs.Proc_setHandleFlag = kFinished;
        return;
    }
    HandleBuffer& handle = words_.handle;
    const int model = ModelOfField01(handle.HandleField[1]);
    const auto modelIndex = static_cast<std::size_t>(model);

    const std::pair<std::size_t, int> textFields[] = {
        {kZone, 0x06}, {kRack, 0x07}, {kPosition, 0x05}};
    for (const auto& [jobField, field] : textFields) {
        if (!f[jobField].empty()) {
            writeField(field, f[jobField]);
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
            queue(door == "00" ? "170101" : "170100");
            queue(CmdReadSensorDetection());
            const std::string& motor = door == "00" ? parts_.models.ModelParameter2[modelIndex]
                                                    : parts_.models.ModelParameter1[modelIndex];
            if (motor.size() == 8) {
                queue("1104" + motor);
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
        queue((none ? "1A0200" : "1A0201") + timeout);
        queue(CmdReadAdminMode());
        summary = (none ? "10," : "11,") + doorCode;
    }
    writeField(0x0A, summary);

    std::vector<std::string> cards(f.begin() + kFirstUserCard, f.end());
    cards.resize(kFirstAdminSlot); // the user cards the request carries, the rest "no field"
    const std::size_t given = f.size() - kFirstUserCard;
    const int last = std::clamp(settings_.MaxCardAddress, -1, kLastAddressableSlot);
    for (int slot = 0; slot <= last; ++slot) {
        const std::string ss = *hex2(slot);
        std::string& held = handle.CardSlot[static_cast<std::size_t>(slot)];
        const bool admin = slot >= kFirstAdminSlot;
        const bool carried = !admin && static_cast<std::size_t>(slot) < given;
        const std::string card =
            admin ? adminCards[static_cast<std::size_t>(slot - kFirstAdminSlot)]
                  : (carried ? cards[static_cast<std::size_t>(slot)] : std::string());
        const bool explicitEmpty = carried && card.empty();
        if (!card.empty() || explicitEmpty) {
            const std::string target = card.empty() ? kEmptyCard : card;
            if (explicitEmpty || target != held) {
                held.clear();
                queue("4105" + ss + target);
            }
            queue("5101" + ss);
        } else if (held != kEmptyCard || slot == last) {
            held.clear();
            queue("4105" + ss + kEmptyCard);
            queue("5101" + ss);
        } else if (admin) {
            queue("5101" + ss);
        }
    }
    // Every sequence the program waits for ends with the read of slot 54.
    if (last < kBatchEndSlot) {
        queue("5101" + *hex2(kBatchEndSlot));
    }
}

// The words were reset under a running job (a new port scan), or replaced by another job: the
// job this timer holds is answered as failed before anything else happens.
bool SetHandleJob::dropJobTakenAway() {
    if (jobInHand_.empty() || (words_.jobs.Proc_setHandleFlag != kIdle &&
                               words_.jobs.Proc_setHandleRequest == jobInHand_)) {
        return false;
    }
    parts_.answer(SplitTextAt(jobInHand_ + ",", ",", 0), "setHandle_fail");
    jobInHand_.clear();
    return true;
}

void SetHandleJob::watchProgress() {
    const std::pair<int, std::size_t> progress{words_.jobs.Proc_setHandleFlag, parts_.queue.size()};
    const auto now = parts_.clock.steadyNow();
    if (progress != lastProgress_) {
        lastProgress_ = progress;
        lastProgressAt_ = now;
    } else if (now - lastProgressAt_ > kStallTimeout) {
        failed_ = true;
        words_.jobs.Proc_setHandleFlag = kFinished;
    }
}

bool SetHandleJob::Timer2_Timer(bool closing) {
    dropJobTakenAway();
    std::int16_t& state = words_.jobs.Proc_setHandleFlag;
    bool keepRunning = true;
    switch (state) {
    case kIdle:
        keepRunning = false;
        break;
    case kAccepted:
        if (parts_.earlierSequenceRunning && parts_.earlierSequenceRunning()) {
            parts_.showStatus("waiting for the link");
            watchProgress();
            break;
        }
        jobInHand_ = words_.jobs.Proc_setHandleRequest;
        failed_ = false;
        StartsetHandle(jobInHand_);
        break;
    case kQueued:
        if (words_.link.HandleConnectionFlag == 0) {
            failed_ = true;
            state = kFinished;
        } else {
            watchProgress();
        }
        break;
    case kReadBack:
        parts_.showStatus("Finish send to h/w");
        break;
    case kStoringConnected:
        parts_.showStatus("updating tbhandle_connected");
        break;
    case kStoringHandle:
        parts_.showStatus("updating tbhandle, linkcardtohandle");
        break;
    default:
        break;
    }
    if (state == kFinished) {
        const bool success = !failed_ && words_.link.HandleConnectionFlag != 0 &&
                             !(parts_.storeFailed && parts_.storeFailed());
        DoServer_response(success ? 1 : 0);
        keepRunning = false;
    }
    return keepRunning && !closing;
}

int SetHandleJob::DoServer_response(int result) {
    const std::string job = jobInHand_.empty() ? words_.jobs.Proc_setHandleRequest : jobInHand_;
    parts_.answer(SplitTextAt(job + ",", ",", 0),
                  result == 1 ? "setHandle_success" : "setHandle_fail");
    words_.jobs.Proc_setHandleRequest.clear();
    words_.jobs.Proc_setHandleFlag = kIdle;
    jobInHand_.clear();
    failed_ = false;
    lastProgress_ = {-1, 0};
    if (parts_.cleanUp) {
        parts_.cleanUp();
    }
    return result;
}

} // namespace lokmar
