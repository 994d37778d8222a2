#include "web/RequestBroker.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "db/PgConnection.h"
#include "link/protocol/FrameText.h"

#include <set>
#include <utility>

namespace lokmar {

namespace {

constexpr int kStaleSeconds = 180;

} // namespace

std::string GetRequestTimeoutCutoff(const LocalDateTime& dt) {
    return FormatDateText(AddSeconds(dt, -kStaleSeconds), "YYYY/MM/DD HH:NN:SS");
}

// What the statements of one step found, read on the broker's thread once they ran. Each
// statement stands on its own: one the server refuses is noted and the next still runs, so no
// row can keep the broker from serving and archiving. Only a database that cannot be reached
// ends the step, and the tick with it.
struct RequestBroker::Found {
    std::vector<std::string> problems;
    std::optional<WaitingRequest> next;
    std::vector<ReadAnswer> unsent;
    std::vector<std::pair<std::string, std::string>> failedWrites; // row id, log line

    template <typename Statement> void run(Statement statement) {
        try {
            statement();
        } catch (const DbUnreachable&) {
            throw;
        } catch (const std::exception& error) {
            problems.emplace_back(error.what());
        }
    }
};

RequestBroker::RequestBroker(LinkWords& words, const AppSettings& settings,
                             RequestBrokerParts parts)
    : words_(words), settings_(settings), parts_(std::move(parts)),
      passedOver_(std::chrono::seconds(2 * kStaleSeconds)) {}

void RequestBroker::DoRequest_ResponseDB() {
    if (ticking_) {
        return;
    }
    ticking_ = true;
    std::vector<ReadAnswer> answers = std::exchange(unsentAnswers_, {});
    for (ReadAnswer& answer : takeFinishedReads()) {
        answers.push_back(std::move(answer));
    }
    passedOver_.forgetExpired(parts_.clock.steadyNow());
    notOffered_ = passedOver_.keys();
    waitingTurn_.clear();
    lookUp(std::move(answers));
}

// The tidying before the request (only on the tick's first look) and the request served next.
void RequestBroker::lookUp(std::vector<ReadAnswer> answers) {
    const bool firstLook = waitingTurn_.empty();
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, firstLook, answers = std::move(answers),
         notOffered = notOffered_](RequestTable& table) {
            if (firstLook) {
                found->run([&] { table.RemoveOneArchivedDuplicate(); });
                found->run([&] { table.MoveReceived(); });
            }
            for (std::size_t i = 0; i < answers.size(); ++i) {
                try {
                    found->run([&] { table.Answer(answers[i].rowId, answers[i].answer); });
                } catch (const DbUnreachable&) {
                    found->unsent.assign(answers.begin() + static_cast<std::ptrdiff_t>(i),
                                         answers.end());
                    throw;
                }
            }
            found->run([&] { found->next = table.NextRequest(notOffered); });
        },
        [this, found](const std::exception_ptr& failure) { this->found(*found, failure); });
}

void RequestBroker::found(Found& found, const std::exception_ptr& failure) {
    report(found.problems);
    unsentAnswers_.insert(unsentAnswers_.begin(), found.unsent.begin(), found.unsent.end());
    if (failure) {
        endTick(failure);
    } else if (found.next) {
        serveFound(*found.next);
    } else {
        finishTick();
    }
}

// A request that fails to be served is passed over, so it cannot come first again at every
// tick; it is archived once stale.
void RequestBroker::serveFound(const WaitingRequest& row) {
    try {
        serve(row);
    } catch (const std::exception& error) {
        passOver(row.id);
        report({error.what()});
    }
    if (waitingTurn_.count(row.id)) {
        notOffered_.insert(row.id);
        lookUp({});
        return;
    }
    finishTick();
}

// The served row's statements, then the stale rows archived.
void RequestBroker::finishTick() {
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, writes = std::exchange(rowWrites_, {}),
         cutoff = GetRequestTimeoutCutoff(parts_.clock.localNow())](RequestTable& table) {
            for (const RowWrite& write : writes) {
                try {
                    write.write(table);
                } catch (const DbUnreachable&) {
                    throw;
                } catch (const std::exception& error) {
                    found->failedWrites.emplace_back(write.rowId,
                                                     write.failurePrefix + error.what());
                }
            }
            found->run([&] { table.MoveStale(cutoff); });
        },
        [this, found](const std::exception_ptr& failure) {
            for (const auto& [rowId, line] : found->failedWrites) {
                passOver(rowId);
                report({line});
            }
            report(found->problems);
            endTick(failure);
        });
}

void RequestBroker::endTick(const std::exception_ptr& failure) {
    ticking_ = false;
    if (const std::string line = FailureToLog(failure); !line.empty()) {
        report({line});
    }
}

void RequestBroker::report(const std::vector<std::string>& problems) const {
    if (parts_.logError) {
        for (const std::string& problem : problems) {
            parts_.logError(problem);
        }
    }
}

void RequestBroker::answer(const WaitingRequest& row, const std::string& response) {
    rowWrites_.push_back(
        {row.id, [id = row.id, response](RequestTable& table) { table.Answer(id, response); }, {}});
}

void RequestBroker::markPending(const WaitingRequest& row) {
    rowWrites_.push_back(
        {row.id, [id = row.id](RequestTable& table) { table.MarkPending(id); }, {}});
}

// getSensorMode and getPresentedCard: the reply parser moves the flag to 6 when the value
// arrived; a reset of the words (a new port scan) drops the read, and the rows are told so.
std::vector<RequestBroker::ReadAnswer> RequestBroker::takeFinishedReads() {
    std::vector<ReadAnswer> answers;
    takeFinishedRead(words_.jobs.Proc_getSensorModeFlag, words_.jobs.sensorModeRun, sensorModeRows_,
                     "getSensorMode", words_.handle.SensorMode, answers);
    takeFinishedRead(words_.jobs.Proc_getPresentedCardFlag, words_.jobs.presentedCardRun,
                     presentedCardRows_, "getPresentedCard", words_.handle.LastPresentedCard,
                     answers);
    takeWithdrawnSetCards(answers);
    return answers;
}

// The rows are taken off their list: a row whose answer is refused is not tried at every tick.
// A read whose frame was withdrawn (the handle changed or fell silent) fails its rows.
void RequestBroker::takeFinishedRead(WebJobState& flag, const FrameRunPtr& run,
                                     std::vector<std::string>& rows, const std::string& command,
                                     const std::string& value, std::vector<ReadAnswer>& answers) {
    const bool withdrawn = run && run->withdrawn();
    if (rows.empty() || (flag == WebJobState::Accepted && !withdrawn)) {
        return;
    }
    const bool success = flag == WebJobState::Finished;
    const std::string response = success ? command + "_success," + value : command + "_fail";
    for (std::string& id : rows) {
        if (!success) {
            logAnsweredFail(command, id,
                            withdrawn ? run->withdrawnBecause() : "the read was dropped");
        }
        answers.push_back({std::move(id), response});
    }
    rows.clear();
    MoveWebJob(flag, WebJobEvent::Reset);
}

// setCard has no answer of its own; a setCard whose cards were withdrawn before they were all
// written and read back is answered fail.
void RequestBroker::takeWithdrawnSetCards(std::vector<ReadAnswer>& answers) {
    std::erase_if(setCardRuns_, [&](const std::pair<std::string, FrameRunPtr>& entry) {
        const auto& [id, run] = entry;
        if (run->withdrawn()) {
            logAnsweredFail("setCard", id, run->withdrawnBecause());
            answers.push_back({id, "setCard_fail"});
        }
        return run->over();
    });
}

void RequestBroker::logAnsweredFail(const std::string& command, const std::string& rowId,
                                    const std::string& reason) const {
    if (parts_.logError) {
        parts_.logError(command + " " + SafeMixXX(rowId) + " answered fail: " + reason);
    }
}

void RequestBroker::passOver(const std::string& rowId) {
    passedOver_.remember(rowId, parts_.clock.steadyNow());
}

} // namespace lokmar
