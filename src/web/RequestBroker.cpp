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
    std::optional<ServingLookup> serving; // asked on the tick's first look
    std::vector<RowsInHand::Write> written;
    std::vector<std::pair<RowsInHand::Write, std::string>> failedWrites; // the write, its failure

    template <typename Statement> void run(Statement statement) {
        try {
            statement();
        } catch (const DbUnreachable&) {
            throw;
        } catch (const std::exception& error) {
            problems.emplace_back(error.what());
        }
    }

    // The rows' marks and answers due; one that fails stays due (an outage ends the step).
    void write(RequestTable& table, const std::vector<RowsInHand::Write>& writes) {
        for (const RowsInHand::Write& due : writes) {
            try {
                if (due.answer) {
                    table.Answer(due.id, *due.answer);
                } else {
                    table.MarkPending(due.id);
                }
                written.push_back(due);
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
      passedOver_(std::chrono::seconds(2 * kStaleSeconds)),
      inHand_(std::chrono::seconds(2 * kStaleSeconds)) {}

void RequestBroker::DoRequest_ResponseDB() {
    if (ticking_) {
        return;
    }
    ticking_ = true;
    takeFinishedReads();
    const auto now = parts_.clock.steadyNow();
    for (const std::string& id : inHand_.giveUpExpired(now)) {
        report({"request " + SafeMixXX(id) + ": its answer could not be written in " +
                std::to_string(2 * kStaleSeconds) + " s and is given up"});
    }
    passedOver_.forgetExpired(now);
    notOffered_ = passedOver_.keys();
    notOffered_.merge(inHand_.ids());
    waitingTurn_.clear();
    lookUp();
}

// The tidying and the rows' writes due before the request (only on the tick's first look), and
// the request served next.
void RequestBroker::lookUp() {
    const bool firstLook = waitingTurn_.empty();
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, firstLook, writes = firstLook ? inHand_.due() : std::vector<RowsInHand::Write>{},
         notOffered = notOffered_](RequestTable& table) {
            if (firstLook) {
                // The rows this instance took up get their writes whoever serves now.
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

// A written row leaves the hand; a failed write stays due, its row's first failure logged.
void RequestBroker::writtenRows(const Found& found) {
    for (const RowsInHand::Write& write : found.written) {
        inHand_.written(write);
    }
    for (const auto& [write, failure] : found.failedWrites) {
        if (inHand_.failed(write)) {
            report({"request " + SafeMixXX(write.id) + ": its " +
                    (write.answer ? "answer" : "mark server_pending") +
                    " could not be written and is tried again: " + failure});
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
    try {
        serve(row);
    } catch (const std::exception& error) {
        passOver(row.id);
        report({error.what()});
    }
    if (waitingTurn_.count(row.id)) {
        notOffered_.insert(row.id);
        lookUp();
        return;
    }
    finishTick();
}

// The served row's outcome (and whatever else is due), then the stale rows archived.
void RequestBroker::finishTick() {
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, writes = inHand_.due(), serving = serving_ == true,
         cutoff = GetRequestTimeoutCutoff(parts_.clock.localNow())](RequestTable& table) {
            found->write(table, writes);
            if (serving) {
                found->run([&] { table.MoveStale(cutoff); });
            }
        },
        [this, found](const std::exception_ptr& failure) {
            writtenRows(*found);
            report(found->problems);
            endTick(failure);
        });
}

void RequestBroker::WriteRowsInHand() {
    if (inHand_.empty()) {
        return;
    }
    auto found = std::make_shared<Found>();
    parts_.table(
        [found, writes = inHand_.due()](RequestTable& table) { found->write(table, writes); },
        [this, found](const std::exception_ptr&) { writtenRows(*found); });
}

void RequestBroker::FailAcceptedRows(const std::string& reason) {
    // What has come already is answered as it came.
    takeFinishedReads();
    const auto now = parts_.clock.steadyNow();
    const auto fail = [&](const std::string& command, const std::string& id) {
        logAnsweredFail(command, id, reason);
        inHand_.answer(id, command + "_fail", now);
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

void RequestBroker::answer(const WaitingRequest& row, const std::string& response) {
    inHand_.answer(row.id, response, parts_.clock.steadyNow());
}

void RequestBroker::markPending(const WaitingRequest& row) {
    inHand_.markPending(row.id, parts_.clock.steadyNow());
}

// Written at once unless a tick is under way (its end writes it), so an answer does not wait for
// the next tick, nor for a broker that was switched off.
void RequestBroker::AnswerLater(const std::string& id, const std::string& response) {
    inHand_.answer(id, response, parts_.clock.steadyNow());
    if (!ticking_) {
        WriteRowsInHand();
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

// The rows go from their list into the hand, where their answers wait until written. A read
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
        inHand_.answer(id, response, parts_.clock.steadyNow());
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
            inHand_.answer(id, "setCard_fail", parts_.clock.steadyNow());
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
