#include "web/RequestBroker.h"

#include "core/ByteText.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "db/PgConnection.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "platform/TextTrim.h"
#include "web/RequestText.h"

#include <algorithm>
#include <set>

namespace lokmar {

namespace {

constexpr int kStaleSeconds = 180;
constexpr std::size_t kLeastFields = 3;
constexpr std::size_t kSetReportFields = 5;
constexpr std::size_t kSetHandleFields = 13; // the job reads request fields 3-12 whatever comes
constexpr std::size_t kFirstCardField = 3;
constexpr std::size_t kMaxSetHandleText = 16;
const std::string kEmptyCard = "FFFFFFFF";

bool IsCard(const std::string& text) {
    return text.size() == 8 && IsHexText(text);
}

// Printable ASCII only and no byte-text token ("<" + two hex digits + ">").
bool IsPlainFieldText(const std::string& text) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; })) {
        return false;
    }
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (at + 3 < text.size() && text[at + 3] == '>' && IsHexText(text.substr(at + 1, 2))) {
            return false;
        }
    }
    return true;
}

// The last slot a request's slot loop visits: MaxCardAddress, never past the last slot a
// command can address.
int LastRequestSlot(int maxCardAddress) {
    return std::clamp(maxCardAddress, -1, kLastAddressableSlot);
}

std::string TwoDigitSlot(int slot) {
    std::string hex = DecToHex(std::to_string(slot));
    return hex.size() < 2 ? "0" + hex : hex;
}

} // namespace

std::string GetRequestTimeoutCutoff(const LocalDateTime& dt) {
    return FormatDateText(AddSeconds(dt, -kStaleSeconds), "YYYY/MM/DD HH:NN:SS");
}

RequestBroker::RequestBroker(LinkWords& words, const AppSettings& settings,
                             RequestBrokerParts parts)
    : words_(words), settings_(settings), parts_(std::move(parts)) {}

void RequestBroker::DoRequest_ResponseDB() {
    try {
        tick();
    } catch (const std::exception& error) {
        if (parts_.logError && !IsRepeatedDbOutage(error)) {
            parts_.logError(error.what());
        }
    }
}

void RequestBroker::tick() {
    RequestTable& table = parts_.table;
    table.RemoveOneArchivedDuplicate();
    table.MoveReceived();
    answerFinishedReads();
    forgetPassedOver();
    std::set<std::string> passedOver;
    for (const auto& [id, since] : passedOver_) {
        passedOver.insert(id);
    }
    if (const std::optional<WaitingRequest> row = table.NextRequest(passedOver)) {
        serve(*row);
    }
    table.MoveStale(GetRequestTimeoutCutoff(parts_.clock.localNow()));
}

// getSensorMode and getPresentedCard: the reply parser moves the flag to 6 when the value
// arrived; a reset of the words (a new port scan) drops the read, and the rows are told so.
void RequestBroker::answerFinishedReads() {
    answerFinishedRead(words_.jobs.Proc_getSensorModeFlag, sensorModeRows_, "getSensorMode",
                       words_.handle.SensorMode);
    answerFinishedRead(words_.jobs.Proc_getPresentedCardFlag, presentedCardRows_,
                       "getPresentedCard", words_.handle.LastPresentedCard);
}

void RequestBroker::answerFinishedRead(std::int16_t& flag, std::vector<std::string>& rows,
                                       const std::string& command, const std::string& value) {
    if (rows.empty() || flag == 1) {
        return;
    }
    const std::string answer = flag == 6 ? command + "_success," + value : command + "_fail";
    while (!rows.empty()) {
        parts_.table.Answer(rows.front(), answer);
        rows.erase(rows.begin());
    }
    flag = 0;
}

void RequestBroker::passOver(const WaitingRequest& row) {
    passedOver_[row.id] = parts_.clock.steadyNow();
}

// Every passed-over row is archived as stale within 180 seconds; a while later it is forgotten.
void RequestBroker::forgetPassedOver() {
    const auto now = parts_.clock.steadyNow();
    std::erase_if(passedOver_, [&](const auto& entry) {
        return now - entry.second > std::chrono::seconds(2 * kStaleSeconds);
    });
}

void RequestBroker::serve(const WaitingRequest& row) {
    const Fields fields = SplitRequest(row.request);
    if (fields.size() < kLeastFields) {
        return;
    }
    using Handler = void (RequestBroker::*)(const WaitingRequest&, const Fields&);
    static const std::map<std::string, Handler> handlers{
        {"setBackup", &RequestBroker::setBackup},
        {"setRestore", &RequestBroker::setRestore},
        {"setReport", &RequestBroker::setReport},
        {"checkConn", &RequestBroker::checkConn},
    };
    const auto found = handlers.find(fields[0]);
    (this->*(found != handlers.end() ? found->second : &RequestBroker::handleCommand))(row, fields);
}

void RequestBroker::setBackup(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setBackupFlag == 1) {
        return;
    }
    if (backup.Stage(BackupHandOver::kBackup) != "0") {
        // Busy with an earlier request: offered again next tick; an engine is kept running.
        backup.StartEngine();
        return;
    }
    if (!backup.Ask(BackupHandOver::kBackup, "")) {
        return; // not handed over: the request waits for the next tick
    }
    parts_.table.MarkPending(row.id);
    words_.jobs.Proc_setBackupRequest = row.id + "," + fields[1];
    words_.jobs.Proc_setBackupFlag = 1;
    backup.StartEngine();
}

void RequestBroker::setRestore(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setRestoreFlag == 1) {
        return;
    }
    const std::optional<std::string> file = backup.RestoreFile(fields[1]);
    if (!file) {
        parts_.table.Answer(row.id, fields[0] + "_fail");
        return;
    }
    if (backup.Stage(BackupHandOver::kRestore) != "0") {
        backup.StartEngine();
        return;
    }
    if (!backup.Ask(BackupHandOver::kRestore, *file)) {
        return; // not handed over: the request waits for the next tick
    }
    parts_.table.MarkPending(row.id);
    words_.jobs.Proc_setRestoreRequest = row.id + "," + *file;
    words_.jobs.Proc_setRestoreFlag = 1;
    backup.StartEngine();
}

void RequestBroker::setReport(const WaitingRequest& row, const Fields& fields) {
    if (fields.size() < kSetReportFields) {
        passOver(row);
        return;
    }
    const std::string result =
        parts_.eventReport
            ? parts_.eventReport(parts_.appPath, fields[1], fields[2], fields[3], fields[4])
            : "0,no report";
    static const std::string kSuccess = "1setReport_success,";
    if (result.compare(0, kSuccess.size(), kSuccess) == 0) {
        parts_.table.Answer(row.id, result.substr(1));
    } else {
        parts_.table.Answer(row.id, fields[0] + "_fail," + result);
    }
}

void RequestBroker::checkConn(const WaitingRequest& row, const Fields& fields) {
    const std::string& id = words_.handle.HandleField[0];
    const std::int16_t state = words_.link.UpdateHandleConnectedFlag;
    const std::string& cmd = fields[0];
    if (!id.empty() && (state == kStateFullReadRunning || state == kStateFullReadDone ||
                        state == kStateWritingRow)) {
        parts_.table.Answer(row.id, cmd + "_success,polling," + id);
    } else if (id.empty()) {
        parts_.table.Answer(row.id, cmd + "_success,disconnected,");
    } else if (words_.link.HandleConnectionFlag != 0) {
        parts_.table.Answer(row.id, cmd + "_success,connected," + id);
    }
}

// The handle ID must be the connected handle's (an empty one never matches: no handle, no
// access) and, with the check on, the password its configuration password.
bool RequestBroker::accessGranted(const Fields& fields) const {
    const std::string& id = words_.handle.HandleField[0];
    if (id.empty() || std::string(TrimSpaces(fields[2])) != id) {
        return false;
    }
    return settings_.optEnableCfgPasswordCheck != 1 || fields[1] == words_.handle.HandleField[9];
}

void RequestBroker::handleCommand(const WaitingRequest& row, const Fields& fields) {
    const std::string& cmd = fields[0];
    if (!accessGranted(fields)) {
        parts_.table.Answer(row.id, cmd + "_fail");
        return;
    }
    using Handler = void (RequestBroker::*)(const WaitingRequest&, const Fields&);
    static const std::map<std::string, Handler> handlers{
        {"setCard", &RequestBroker::setCard},
        {"setHandle", &RequestBroker::setHandle},
        {"getSensorMode", &RequestBroker::getSensorMode},
        {"getPresentedCard", &RequestBroker::getPresentedCard},
        {"checkPassword", &RequestBroker::checkPassword},
    };
    if (const auto found = handlers.find(cmd); found != handlers.end()) {
        (this->*found->second)(row, fields);
    } else if (cmd == "setField") {
        passOver(row);
    } else {
        parts_.table.Answer(row.id, cmd + "_fail");
    }
}

void RequestBroker::queueBody(const std::string& body) {
    parts_.queue.SendDirectCmd(WrapCommandFrame(body), settings_.optCmdResponseTime1);
}

void RequestBroker::setCard(const WaitingRequest& row, const Fields& fields) {
    const int lastSlot = LastRequestSlot(settings_.MaxCardAddress);
    std::vector<std::string> cards;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const std::size_t field = kFirstCardField + static_cast<std::size_t>(slot);
        cards.push_back(field < fields.size() ? fields[field] : kEmptyCard);
        if (!IsCard(cards.back())) {
            parts_.table.Answer(row.id, fields[0] + "_fail");
            return;
        }
    }
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const std::string ss = TwoDigitSlot(slot);
        queueBody("4105" + ss + cards[static_cast<std::size_t>(slot)]);
        queueBody("5101" + ss);
    }
    parts_.table.MarkPending(row.id);
}

void RequestBroker::setHandle(const WaitingRequest& row, const Fields& fields) {
    const std::string& cmd = fields[0];
    bool valid = fields.size() >= kSetHandleFields;
    for (std::size_t field = 3; valid && field <= 6; ++field) {
        valid = fields[field].size() <= kMaxSetHandleText && IsPlainFieldText(fields[field]);
    }
    for (std::size_t field = 8; valid && field < fields.size(); ++field) {
        valid = fields[field].empty() || IsCard(fields[field]);
    }
    if (!valid) {
        parts_.table.Answer(row.id, "setHandle_fail");
        return;
    }
    if (parts_.reads.RequestSetHandle(1, row.id + "," + row.request)) {
        parts_.table.MarkPending(row.id);
    } else {
        parts_.table.Answer(row.id, cmd + "_fail,server_busy" +
                                        std::to_string(words_.jobs.Proc_setHandleFlag));
    }
}

void RequestBroker::getSensorMode(const WaitingRequest& row, const Fields&) {
    words_.jobs.Proc_getSensorModeFlag = 1;
    parts_.reads.ReadSensorMode(1);
    parts_.table.MarkPending(row.id);
    sensorModeRows_.push_back(row.id);
}

void RequestBroker::getPresentedCard(const WaitingRequest& row, const Fields&) {
    words_.jobs.Proc_getPresentedCardFlag = 1;
    parts_.reads.ReadPresentedCard(1);
    parts_.table.MarkPending(row.id);
    presentedCardRows_.push_back(row.id);
}

void RequestBroker::checkPassword(const WaitingRequest& row, const Fields& fields) {
    parts_.table.Answer(row.id, fields[0] + "_success");
}

} // namespace lokmar
