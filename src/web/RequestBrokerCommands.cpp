#include "web/RequestBroker.h"

#include "core/ByteText.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "platform/TextTrim.h"
#include "web/RequestText.h"

#include <algorithm>
#include <map>

// The broker's requests, one procedure per command word: what each does with the handle, the
// backup engine and the program's words, and the statements it leaves for its row.
namespace lokmar {

namespace {

constexpr std::size_t kLeastFields = 3;
constexpr std::size_t kSetReportFields = 5;
constexpr std::size_t kFirstCardField = 3;
const std::string kEmptyCard = "FFFFFFFF";

// The last slot a request's slot loop visits: MaxCardAddress, never past the last slot a
// command can address.
int LastRequestSlot(int maxCardAddress) {
    return std::clamp(maxCardAddress, -1, kLastAddressableSlot);
}

} // namespace

void RequestBroker::serve(const WaitingRequest& row) {
    const Fields fields = SplitRequest(row.request);
    if (fields.size() < kLeastFields) {
        return;
    }
    if (!IsSafeTransactionId(row.id)) {
        refuseId(row, fields);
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

// A row whose id could pass for something else is never carried out. The answer statement names
// the row by its whole id as a bound value (the table's key), so the fail answer reaches exactly
// this row; should even that fail, it is tried again until it is written or the row is stale.
void RequestBroker::refuseId(const WaitingRequest& row, const Fields& fields) {
    const std::string shownId = SafeMixXX(row.id);
    if (parts_.logError) {
        parts_.logError("request refused: its transaction_id " + shownId +
                        " holds a comma or a control character");
    }
    answer(row, fields[0] + "_fail");
}

void RequestBroker::setBackup(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setBackupFlag == 1) {
        waitingTurn_.insert(row.id);
        return;
    }
    if (backup.Stage(BackupHandOver::kBackup) != "0") {
        // Busy with an earlier request: offered again next tick; an engine is kept running.
        backup.StartEngine();
        waitingTurn_.insert(row.id);
        return;
    }
    if (!backup.Ask(BackupHandOver::kBackup, "")) {
        return; // not handed over: the request waits for the next tick
    }
    markPending(row);
    words_.jobs.Proc_setBackupRequest = {row.id, fields[1]};
    words_.jobs.Proc_setBackupFlag = 1;
    backup.StartEngine();
}

void RequestBroker::setRestore(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setRestoreFlag == 1) {
        waitingTurn_.insert(row.id);
        return;
    }
    const std::optional<std::string> file = backup.RestoreFile(fields[1]);
    if (!file) {
        answer(row, fields[0] + "_fail");
        return;
    }
    if (backup.Stage(BackupHandOver::kRestore) != "0") {
        backup.StartEngine();
        waitingTurn_.insert(row.id);
        return;
    }
    if (!backup.Ask(BackupHandOver::kRestore, *file)) {
        return; // not handed over: the request waits for the next tick
    }
    markPending(row);
    words_.jobs.Proc_setRestoreRequest = {row.id, *file};
    words_.jobs.Proc_setRestoreFlag = 1;
    backup.StartEngine();
}

void RequestBroker::setReport(const WaitingRequest& row, const Fields& fields) {
    if (fields.size() < kSetReportFields) {
        passOver(row.id);
        return;
    }
    if (!parts_.eventReport) {
        answer(row, fields[0] + "_fail,0,no report");
        return;
    }
    // The row is in hand while the report is made, so it is not served again meanwhile.
    inHand_.take(row.id, parts_.clock.steadyNow());
    parts_.eventReport(fields, [this, id = row.id, cmd = fields[0]](const std::string& result) {
        static const std::string kSuccess = "1setReport_success,";
        AnswerLater(id, result.compare(0, kSuccess.size(), kSuccess) == 0
                            ? result.substr(1)
                            : cmd + "_fail," + result);
    });
}

void RequestBroker::checkConn(const WaitingRequest& row, const Fields& fields) {
    const std::string& id = words_.handle.HandleField[0];
    const std::int16_t state = words_.link.UpdateHandleConnectedFlag;
    const std::string& cmd = fields[0];
    if (!id.empty() && (state == kStateFullReadRunning || state == kStateFullReadDone ||
                        state == kStateWritingRow)) {
        answer(row, cmd + "_success,polling," + id);
    } else if (id.empty()) {
        answer(row, cmd + "_success,disconnected,");
    } else if (words_.link.HandleConnectionFlag != 0) {
        answer(row, cmd + "_success,connected," + id);
    }
}

// Why the request may not reach the handle, empty when it may: the handle ID must be the
// connected handle's (an empty one never matches: no handle, no access) and, with the check on,
// the password its configuration password.
std::string RequestBroker::accessRefusal(const Fields& fields) const {
    const std::string& id = words_.handle.HandleField[0];
    if (id.empty()) {
        return "no handle is connected";
    }
    if (std::string(TrimSpaces(fields[2])) != id) {
        return "the handle ID " + SafeMixXX(fields[2]) + " is not the connected handle's (" +
               SafeMixXX(id) + ")";
    }
    if (settings_.optEnableCfgPasswordCheck == 1 && fields[1] != words_.handle.HandleField[9]) {
        return "the password is not the handle's configuration password";
    }
    return {};
}

void RequestBroker::handleCommand(const WaitingRequest& row, const Fields& fields) {
    const std::string& cmd = fields[0];
    if (const std::string refusal = accessRefusal(fields); !refusal.empty()) {
        // A refused configuration change is worth a line: the web application only sees the
        // fail. Reads and password checks are refused as a matter of course.
        if (cmd == "setHandle") {
            logRefusal(row, refusal);
        }
        answer(row, cmd + "_fail");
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
        passOver(row.id);
    } else {
        answer(row, cmd + "_fail");
    }
}

// Each slot written and read back in turn, through the card-slot command builders: the frames go
// to the queue whole or not at all.
void RequestBroker::setCard(const WaitingRequest& row, const Fields& fields) {
    const int lastSlot = LastRequestSlot(settings_.MaxCardAddress);
    std::vector<CommandBody> bodies;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const std::size_t field = kFirstCardField + static_cast<std::size_t>(slot);
        const std::string& card = field < fields.size() ? fields[field] : kEmptyCard;
        if (!IsRequestCard(card)) {
            answer(row, fields[0] + "_fail");
            return;
        }
        bodies.push_back(CmdWriteCardSlot(slot, card));
        bodies.push_back(CmdReadCardSlot(slot));
    }
    // The cards go only to the handle the request was checked against.
    FrameRunPtr run = MakeFrameRun(words_.handle.HandleField[0]);
    if (!parts_.queue.SendHandleCommands(bodies, settings_.optCmdResponseTime1, run)) {
        answer(row, fields[0] + "_fail");
        return;
    }
    markPending(row);
    setCardRuns_.push_back({row.id, std::move(run)});
}

void RequestBroker::setHandle(const WaitingRequest& row, const Fields& fields) {
    const std::string& cmd = fields[0];
    if (const std::string fault = SetHandleRequestFault(fields); !fault.empty()) {
        logRefusal(row, "its fields make no valid setHandle request: " + fault);
        answer(row, "setHandle_fail");
        return;
    }
    if (parts_.reads.RequestSetHandle(1, {row.id, row.request, words_.handle.HandleField[0]})) {
        markPending(row);
    } else {
        answer(row, cmd + "_fail,server_busy" +
                        std::to_string(WebJobDigit(words_.jobs.Proc_setHandleFlag)));
    }
}

void RequestBroker::logRefusal(const WaitingRequest& row, const std::string& why) const {
    if (parts_.logError) {
        parts_.logError(SetHandleFailLogLine(row.id, why));
    }
}

void RequestBroker::getSensorMode(const WaitingRequest& row, const Fields&) {
    MoveWebJob(words_.jobs.Proc_getSensorModeFlag, WebJobEvent::ReadAsked);
    parts_.reads.ReadSensorMode(1, words_.handle.HandleField[0]);
    markPending(row);
    sensorModeRows_.push_back(row.id);
}

void RequestBroker::getPresentedCard(const WaitingRequest& row, const Fields&) {
    MoveWebJob(words_.jobs.Proc_getPresentedCardFlag, WebJobEvent::ReadAsked);
    parts_.reads.ReadPresentedCard(1, words_.handle.HandleField[0]);
    markPending(row);
    presentedCardRows_.push_back(row.id);
}

void RequestBroker::checkPassword(const WaitingRequest& row, const Fields& fields) {
    answer(row, fields[0] + "_success");
}

} // namespace lokmar
