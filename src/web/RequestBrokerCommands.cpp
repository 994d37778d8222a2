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
// How long an accepted backup or restore may wait for the hand-over file's lock.
constexpr std::chrono::seconds kHandOverWait{60};

// The last slot a request's slot loop visits: MaxCardAddress, never past the last slot a
// command can address.
int LastRequestSlot(int maxCardAddress) {
    return std::clamp(maxCardAddress, -1, kLastAddressableSlot);
}

} // namespace

RequestBroker::Service RequestBroker::serve(const WaitingRequest& row) {
    const Fields fields = SplitRequest(row.request);
    if (fields.size() < kLeastFields) {
        return {};
    }
    if (!IsSafeTransactionId(row.id)) {
        return refuseId(row, fields);
    }
    using Handler = Service (RequestBroker::*)(const WaitingRequest&, const Fields&);
    static const std::map<std::string, Handler> handlers{
        {"setBackup", &RequestBroker::setBackup},
        {"setRestore", &RequestBroker::setRestore},
        {"setReport", &RequestBroker::setReport},
        {"checkConn", &RequestBroker::checkConn},
    };
    const auto found = handlers.find(fields[0]);
    return (this->*(found != handlers.end() ? found->second : &RequestBroker::handleCommand))(
        row, fields);
}

// A row whose id could pass for something else is never carried out. The claim names the row by
// its whole id as a bound value (the table's key), so the fail answer reaches exactly this row.
RequestBroker::Service RequestBroker::refuseId(const WaitingRequest& row, const Fields& fields) {
    return Answer(fields[0] + "_fail", [this, shownId = SafeMixXX(row.id)] {
        if (parts_.logError) {
            parts_.logError("request refused: its transaction_id " + shownId +
                            " holds a comma or a control character");
        }
    });
}

// A backup or restore that must wait for the one before it is not its turn: the rows behind it
// are served meanwhile. The engine is asked only once the row is claimed; while the engine holds
// the hand-over file's lock the request is asked again at every tick (tryHandOvers).
RequestBroker::Service RequestBroker::setBackup(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setBackupFlag == 1 || handOverWaits(true)) {
        waitingTurn_.insert(row.id);
        return {};
    }
    if (backup.Stage(BackupHandOver::kBackup) != "0") {
        // Busy with an earlier request: offered again next tick; an engine is kept running.
        backup.StartEngine();
        waitingTurn_.insert(row.id);
        return {};
    }
    return Accept([this, id = row.id, kept = fields[1]] { handOver(true, id, "", kept); });
}

RequestBroker::Service RequestBroker::setRestore(const WaitingRequest& row, const Fields& fields) {
    BackupHandOver& backup = parts_.backup;
    if (words_.jobs.Proc_setRestoreFlag == 1 || handOverWaits(false)) {
        waitingTurn_.insert(row.id);
        return {};
    }
    const std::optional<std::string> file = backup.RestoreFile(fields[1]);
    if (!file) {
        return Answer(fields[0] + "_fail");
    }
    if (backup.Stage(BackupHandOver::kRestore) != "0") {
        backup.StartEngine();
        waitingTurn_.insert(row.id);
        return {};
    }
    return Accept([this, id = row.id, file = *file] { handOver(false, id, file, ""); });
}

void RequestBroker::handOver(bool backup, const std::string& id, const std::string& file,
                             const std::string& kept) {
    handOversDue_.push_back({backup, id, file, kept, parts_.clock.steadyNow()});
    tryHandOvers();
}

bool RequestBroker::handOverWaits(bool backup) const {
    return std::any_of(handOversDue_.begin(), handOversDue_.end(),
                       [backup](const HandOverDue& due) { return due.backup == backup; });
}

// An accepted request is answered whatever becomes of it: one that cannot be handed over within
// kHandOverWait (the file's lock never free, the file not writable) is answered fail.
void RequestBroker::tryHandOvers() {
    BackupHandOver& backup = parts_.backup;
    const auto now = parts_.clock.steadyNow();
    std::erase_if(handOversDue_, [&](const HandOverDue& due) {
        const char* section = due.backup ? BackupHandOver::kBackup : BackupHandOver::kRestore;
        if (backup.Ask(section, due.file)) {
            if (due.backup) {
                words_.jobs.Proc_setBackupRequest = {due.id, due.kept};
                words_.jobs.Proc_setBackupFlag = 1;
            } else {
                words_.jobs.Proc_setRestoreRequest = {due.id, due.file};
                words_.jobs.Proc_setRestoreFlag = 1;
            }
            backup.StartEngine();
            return true;
        }
        if (now - due.since < kHandOverWait) {
            return false;
        }
        const std::string command = due.backup ? "setBackup" : "setRestore";
        logAnsweredFail(command, due.id,
                        "the request could not be handed to the backup engine within " +
                            std::to_string(kHandOverWait.count()) + " s");
        AnswerLater(due.id, due.backup ? "setBackup_fail," : "setRestore_fail");
        return true;
    });
}

// The report starts once its row is claimed, so its time limit counts from its acceptance.
RequestBroker::Service RequestBroker::setReport(const WaitingRequest& row, const Fields& fields) {
    if (fields.size() < kSetReportFields) {
        passOver(row.id);
        return {};
    }
    if (!parts_.eventReport) {
        return Answer(fields[0] + "_fail,0,no report");
    }
    return Accept([this, id = row.id, fields] {
        parts_.eventReport(fields, [this, id, cmd = fields[0]](const std::string& result) {
            static const std::string kSuccess = "1setReport_success,";
            AnswerLater(id, result.compare(0, kSuccess.size(), kSuccess) == 0
                                ? result.substr(1)
                                : cmd + "_fail," + result);
        });
    });
}

RequestBroker::Service RequestBroker::checkConn(const WaitingRequest&, const Fields& fields) {
    const std::string& id = words_.handle.HandleField[0];
    const std::int16_t state = words_.link.UpdateHandleConnectedFlag;
    const std::string& cmd = fields[0];
    if (!id.empty() && (state == kStateFullReadRunning || state == kStateFullReadDone ||
                        state == kStateWritingRow)) {
        return Answer(cmd + "_success,polling," + id);
    }
    if (id.empty()) {
        return Answer(cmd + "_success,disconnected,");
    }
    if (words_.link.HandleConnectionFlag != 0) {
        return Answer(cmd + "_success,connected," + id);
    }
    return {};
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

RequestBroker::Service RequestBroker::handleCommand(const WaitingRequest& row,
                                                    const Fields& fields) {
    const std::string& cmd = fields[0];
    if (const std::string refusal = accessRefusal(fields); !refusal.empty()) {
        // A refused configuration change is worth a line: the web application only sees the
        // fail. Reads and password checks are refused as a matter of course.
        if (cmd != "setHandle") {
            return Answer(cmd + "_fail");
        }
        return Answer(cmd + "_fail", [this, row, refusal] { logRefusal(row, refusal); });
    }
    using Handler = Service (RequestBroker::*)(const WaitingRequest&, const Fields&);
    static const std::map<std::string, Handler> handlers{
        {"setCard", &RequestBroker::setCard},
        {"setHandle", &RequestBroker::setHandle},
        {"getSensorMode", &RequestBroker::getSensorMode},
        {"getPresentedCard", &RequestBroker::getPresentedCard},
        {"checkPassword", &RequestBroker::checkPassword},
    };
    if (const auto found = handlers.find(cmd); found != handlers.end()) {
        return (this->*found->second)(row, fields);
    }
    if (cmd == "setField") {
        passOver(row.id);
        return {};
    }
    return Answer(cmd + "_fail");
}

// Each slot written and read back in turn, through the card-slot command builders: the frames go
// to the queue whole or not at all, and only to the handle the request was checked against.
RequestBroker::Service RequestBroker::setCard(const WaitingRequest& row, const Fields& fields) {
    const int lastSlot = LastRequestSlot(settings_.MaxCardAddress);
    std::vector<CommandBody> bodies;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const std::size_t field = kFirstCardField + static_cast<std::size_t>(slot);
        const std::string& card = field < fields.size() ? fields[field] : kEmptyCard;
        if (!IsRequestCard(card)) {
            return Answer(fields[0] + "_fail");
        }
        bodies.push_back(CmdWriteCardSlot(slot, card));
        bodies.push_back(CmdReadCardSlot(slot));
    }
    return Accept([this, id = row.id, bodies = std::move(bodies),
                   handleId = words_.handle.HandleField[0], cmd = fields[0]] {
        FrameRunPtr run = MakeFrameRun(handleId);
        if (!parts_.queue.SendHandleCommands(bodies, settings_.optCmdResponseTime1, run)) {
            AnswerLater(id, cmd + "_fail");
            return;
        }
        setCardRuns_.push_back({id, std::move(run)});
    });
}

// Accepted only while no job runs; the job is handed over once the row is claimed (the broker
// is the only one to start a job, and no tick runs between the two).
RequestBroker::Service RequestBroker::setHandle(const WaitingRequest& row, const Fields& fields) {
    const std::string& cmd = fields[0];
    if (const std::string fault = SetHandleRequestFault(fields); !fault.empty()) {
        return Answer("setHandle_fail", [this, row, fault] {
            logRefusal(row, "its fields make no valid setHandle request: " + fault);
        });
    }
    if (words_.jobs.Proc_setHandleFlag != WebJobState::Idle) {
        return Answer(cmd + "_fail,server_busy" +
                      std::to_string(WebJobDigit(words_.jobs.Proc_setHandleFlag)));
    }
    return Accept([this, row, cmd, handleId = words_.handle.HandleField[0]] {
        if (!parts_.reads.RequestSetHandle(1, {row.id, row.request, handleId})) {
            AnswerLater(row.id, cmd + "_fail,server_busy" +
                                    std::to_string(WebJobDigit(words_.jobs.Proc_setHandleFlag)));
        }
    });
}

void RequestBroker::logRefusal(const WaitingRequest& row, const std::string& why) const {
    if (parts_.logError) {
        parts_.logError(SetHandleFailLogLine(row.id, why));
    }
}

RequestBroker::Service RequestBroker::getSensorMode(const WaitingRequest& row, const Fields&) {
    return Accept([this, id = row.id, handleId = words_.handle.HandleField[0]] {
        MoveWebJob(words_.jobs.Proc_getSensorModeFlag, WebJobEvent::ReadAsked);
        parts_.reads.ReadSensorMode(1, handleId);
        sensorModeRows_.push_back(id);
    });
}

RequestBroker::Service RequestBroker::getPresentedCard(const WaitingRequest& row, const Fields&) {
    return Accept([this, id = row.id, handleId = words_.handle.HandleField[0]] {
        MoveWebJob(words_.jobs.Proc_getPresentedCardFlag, WebJobEvent::ReadAsked);
        parts_.reads.ReadPresentedCard(1, handleId);
        presentedCardRows_.push_back(id);
    });
}

RequestBroker::Service RequestBroker::checkPassword(const WaitingRequest&, const Fields& fields) {
    return Answer(fields[0] + "_success");
}

} // namespace lokmar
