#include "web/RequestBroker.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "db/PgConnection.h"
#include "link/protocol/FrameText.h"
#include "web/RequestText.h"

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
    std::optional<ServingLookup> serving; // asked on the tick's first look
    bool claimed = false;
    std::vector<AnswersDue::Write> written;
    std::vector<std::pair<AnswersDue::Write, std::string>> failedWrites; // the write, its failure

    template <typename Statement> void run(Statement statement) {
        try {
            statement();
        } catch (const DbUnreachable&) {
            throw;
        } catch (const std::exception& error) {
            problems.emplace_back(error.what());
        }
    }

    // The answers due; one that fails stays due (an outage ends the step).
    void write(RequestTable& table, const std::vector<AnswersDue::Write>& writes) {
        for (const AnswersDue::Write& due : writes) {
            try {
                if (table.Answer(due.id, due.answer)) {
                    written.push_back(due);
                } else {
                    failedWrites.emplace_back(due, "another session holds the row locked");
                }
            } catch (const DbUnreachable&) {
                throw;
            } catch (const std::exception& error) {
                failedWrites.emplace_back(due, error.what());
            }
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
    takeFinishedReads();
    tryHandOvers();
    passedOver_.forgetExpired(parts_.clock.steadyNow());
    notOffered_ = passedOver_.keys();
    waitingTurn_.clear();
    lookUp(true);
}

// The tidying and the answers due before the request (only on the tick's first look), and the
// request served next.
void RequestBroker::lookUp(bool firstLook) {
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, firstLook,
         writes = firstLook ? answersDue_.due() : std::vector<AnswersDue::Write>{},
         notOffered = notOffered_](RequestTable& table) {
            if (firstLook) {
                // The rows this instance claimed get their answers whoever serves now.
                found->write(table, writes);
                found->run([&] { found->serving = table.TakeServing(); });
                if (!found->serving || !found->serving->held) {
                    return;
                }
                found->run([&] { table.RemoveOneArchivedDuplicate(); });
                found->run([&] { table.MoveReceived(); });
            }
            found->run([&] { found->next = table.NextRequest(notOffered); });
        },
        [this, found](const std::exception_ptr& failure) { this->found(*found, failure); });
}

void RequestBroker::found(Found& found, const std::exception_ptr& failure) {
    report(found.problems);
    writtenRows(found);
    if (found.serving) {
        noteServing(*found.serving);
    }
    if (failure) {
        endTick(failure);
    } else if (found.next) {
        serveFound(*found.next);
    } else {
        finishTick();
    }
}

// A written answer leaves; a failed one stays due, its row's first failure logged.
void RequestBroker::writtenRows(const Found& found) {
    for (const AnswersDue::Write& write : found.written) {
        answersDue_.written(write);
        accepted_.erase(write.id);
    }
    for (const auto& [write, failure] : found.failedWrites) {
        if (answersDue_.failed(write)) {
            report({"request " + SafeMixXX(write.id) +
                    ": its answer could not be written and is tried again: " + failure});
        }
    }
}

// Said once each time it changes: while another session holds the serving lock, this instance
// serves no request, archives nothing, and asks again at every tick. The notice names that
// session, and says "another instance" only of one.
void RequestBroker::noteServing(const ServingLookup& lookup) {
    const bool tookOver = lookup.held && serving_ == false;
    serving_ = lookup.held;
    if (lookup.held) {
        notedHolder_.reset();
        if (tookOver) {
            notice("This instance of the program now serves the web requests of its database: "
                   "the session that held its serving lock has ended");
        }
        return;
    }
    // A lock let go between the try and the look is taken at the next tick.
    if (!lookup.holder || lookup.holder == notedHolder_) {
        return;
    }
    notedHolder_ = lookup.holder;
    notice(NotServingNotice(*lookup.holder, lookup.ownApplicationName));
}

void RequestBroker::notice(const std::string& text) const {
    if (parts_.notice) {
        parts_.notice(text);
    }
}

// A request that fails to be served is passed over, so it cannot come first again at every
// tick; it is archived once stale.
void RequestBroker::serveFound(const WaitingRequest& row) {
    Service service;
    try {
        service = serve(row);
    } catch (const std::exception& error) {
        passOver(row.id);
        report({error.what()});
    }
    if (waitingTurn_.count(row.id)) {
        notOffered_.insert(row.id);
        lookUp(false);
    } else if (service.claim == Service::Claim::None) {
        finishTick();
    } else {
        claim(row, std::move(service));
    }
}

RequestBroker::Service RequestBroker::Answer(std::string response, std::function<void()> then) {
    return {Service::Claim::Answer, std::move(response), std::move(then)};
}

RequestBroker::Service RequestBroker::Accept(std::function<void()> carryOut) {
    return {Service::Claim::Pending, {}, std::move(carryOut)};
}

// The claim is committed before anything of the request is carried out.
void RequestBroker::claim(const WaitingRequest& row, Service service) {
    auto found = std::make_shared<Found>();
    auto pending = std::make_shared<Service>(std::move(service));
    parts_.table(
        [found, row,
         answer = pending->claim == Service::Claim::Answer
                      ? std::optional<std::string>(pending->answer)
                      : std::nullopt](RequestTable& table) {
            found->run([&] { found->claimed = table.Claim(row, answer); });
        },
        [this, found, row, pending](const std::exception_ptr& failure) {
            report(found->problems);
            if (failure) {
                endTick(failure);
                return;
            }
            if (!found->problems.empty()) {
                passOver(row.id); // its claim is refused: it is archived once stale
            }
            claimed(row, *pending, found->claimed);
        });
}

// A row not claimed (held by another session, changed or gone since it was read) is not served:
// the rows behind it get their turn now, and it is offered again on a later tick.
void RequestBroker::claimed(const WaitingRequest& row, Service& service, bool taken) {
    if (!taken) {
        notOffered_.insert(row.id);
        lookUp(false);
        return;
    }
    if (service.claim == Service::Claim::Pending) {
        accepted_.insert(row.id);
    }
    if (service.carryOut) {
        try {
            service.carryOut();
        } catch (const std::exception& error) {
            report({error.what()});
            if (service.claim == Service::Claim::Pending) {
                AnswerLater(row.id, SplitRequest(row.request).front() + "_fail");
            }
        }
    }
    finishTick();
}

// The answers due, then the stale rows archived, but for those accepted and not answered yet.
void RequestBroker::finishTick() {
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, writes = answersDue_.due(), serving = serving_ == true, kept = accepted_,
         cutoff = GetRequestTimeoutCutoff(parts_.clock.localNow())](RequestTable& table) {
            found->write(table, writes);
            if (serving) {
                found->run([&] { table.MoveStale(cutoff, kept); });
            }
        },
        [this, found](const std::exception_ptr& failure) {
            writtenRows(*found);
            report(found->problems);
            endTick(failure);
        });
}

void RequestBroker::WriteAnswersDue() {
    if (answersDue_.empty()) {
        return;
    }
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, writes = answersDue_.due()](RequestTable& table) { found->write(table, writes); },
        [this, found](const std::exception_ptr&) { writtenRows(*found); });
}

void RequestBroker::FailAcceptedRows(const std::string& reason) {
    // What has come already is answered as it came.
    takeFinishedReads();
    const auto fail = [&](const std::string& command, const std::string& id) {
        logAnsweredFail(command, id, reason);
        answersDue_.add(id, command + "_fail");
    };
    for (const auto& [command, rows] : {std::pair{"getSensorMode", &sensorModeRows_},
                                        std::pair{"getPresentedCard", &presentedCardRows_}}) {
        for (const std::string& id : *rows) {
            fail(command, id);
        }
        rows->clear();
    }
    for (const auto& [id, run] : setCardRuns_) {
        if (!run->over()) {
            fail("setCard", id);
        }
    }
    setCardRuns_.clear();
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

// Written at once unless a tick is under way (its end writes it), so an answer does not wait for
// the next tick, nor for a broker that was switched off.
void RequestBroker::AnswerLater(const std::string& id, const std::string& response) {
    answersDue_.add(id, response);
    if (!ticking_) {
        WriteAnswersDue();
    }
}

// getSensorMode and getPresentedCard: the reply parser moves the flag to 6 when the value
// arrived; a reset of the words (a new port scan) drops the read, and the rows are told so.
void RequestBroker::takeFinishedReads() {
    takeFinishedRead(words_.jobs.Proc_getSensorModeFlag, words_.jobs.sensorModeRun, sensorModeRows_,
                     "getSensorMode", words_.handle.SensorMode);
    takeFinishedRead(words_.jobs.Proc_getPresentedCardFlag, words_.jobs.presentedCardRun,
                     presentedCardRows_, "getPresentedCard", words_.handle.LastPresentedCard);
    takeWithdrawnSetCards();
}

// The rows' answers wait with the others due until written. A read
// whose frame was withdrawn (the handle changed or fell silent) fails its rows.
void RequestBroker::takeFinishedRead(WebJobState& flag, const FrameRunPtr& run,
                                     std::vector<std::string>& rows, const std::string& command,
                                     const std::string& value) {
    const bool withdrawn = run && run->withdrawn();
    if (rows.empty() || (flag == WebJobState::Accepted && !withdrawn)) {
        return;
    }
    const bool success = flag == WebJobState::Finished;
    const std::string response = success ? command + "_success," + value : command + "_fail";
    for (const std::string& id : rows) {
        if (!success) {
            logAnsweredFail(command, id,
                            withdrawn ? run->withdrawnBecause() : "the read was dropped");
        }
        answersDue_.add(id, response);
    }
    rows.clear();
    MoveWebJob(flag, WebJobEvent::Reset);
}

// setCard has no answer of its own; a setCard whose cards were withdrawn before they were all
// written and read back is answered fail.
void RequestBroker::takeWithdrawnSetCards() {
    std::erase_if(setCardRuns_, [&](const std::pair<std::string, FrameRunPtr>& entry) {
        const auto& [id, run] = entry;
        if (run->withdrawn()) {
            logAnsweredFail("setCard", id, run->withdrawnBecause());
            answersDue_.add(id, "setCard_fail");
        } else if (run->over()) {
            accepted_.erase(id); // its cards are written: no answer follows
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
