#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "db/PassedOverRows.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/WebReads.h"
#include "link/queue/CommandQueue.h"
#include "web/AnswersDue.h"
#include "web/BackupHandOver.h"
#include "web/RequestTable.h"
#include "web/RequestTableAccess.h"

#include <chrono>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lokmar {

// The report behind setReport, run where its waits hold up no other row: given the request's
// fields (word, TypeA, TypeB, Year, Month), it hands the report's result text to done on the
// broker's thread ("1setReport_success,<file>" on success), now or later. It is called when the
// row's claim has been committed: the report's time limit counts from that moment.
using EventReportFunction = std::function<void(const std::vector<std::string>& fields,
                                               std::function<void(const std::string&)> done)>;

// What the broker works with besides the shared words and the settings.
struct RequestBrokerParts {
    CommandQueue& queue;      // List2 of the main window
    WebReads& reads;          // the handle reads and the setHandle acceptance
    RequestTableAccess table; // request_response and transaction_history
    BackupHandOver& backup;   // the backup engine and its hand-over file
    const Clock& clock;
    EventReportFunction eventReport; // empty: setReport is answered as a failed report
    // A trapped failure of the tick: the description with ", SQL=" and the statement.
    std::function<void(const std::string& message)> logError;
    // What the user should know: whether this instance serves the requests or another does.
    std::function<void(const std::string& message)> notice;
};

// The request broker (DoRequest_ResponseDB, Timer2 of FormDBControl): once a second it tidies
// request_response, serves one waiting request of the web application and archives stale rows.
// A request is served only once this instance's claim on its row is committed (the row moved
// from "client_request" to "server_pending" or to its answer): a row another session holds
// locked, or changed since it was read, is not served now and waits for a later tick, so no lock,
// outage or second instance gets a row served twice. A claimed row is always answered, and is
// not archived as stale before its answer has been written.
// It never waits for the handle: handle requests only queue frames; their answers come later.
// Nor does it wait for the database: its statements go through the table access, and a tick
// goes on when their outcome comes back; a tick due while the last one waits is skipped.
class RequestBroker {
public:
    RequestBroker(LinkWords& words, const AppSettings& settings, RequestBrokerParts parts);

    // Starts one tick. A database failure ends it where it happened; the next tick starts afresh.
    void DoRequest_ResponseDB();

    // Whether a tick waits for its statements.
    bool ticking() const { return ticking_; }

    // The getSensorMode and getPresentedCard rows still waiting for their read.
    std::size_t pendingReads() const { return sensorModeRows_.size() + presentedCardRows_.size(); }

    // The answer of a later completion (the setHandle job, a backup, a restore, a report):
    // written at once unless a tick is under way (its end writes it), kept and tried again at
    // every tick until it is written.
    void AnswerLater(const std::string& id, const std::string& response);
    // Gives the answers still due to the table once more, outside a tick (at the close).
    void WriteAnswersDue();
    // The rows this instance accepted whose answer has not been written yet.
    const std::set<std::string>& acceptedRows() const { return accepted_; }
    // The close: the rows accepted here whose outcome can no longer come (a handle read, the
    // cards of a setCard) are answered fail, the reason logged; WriteAnswersDue writes them.
    void FailAcceptedRows(const std::string& reason);
    // Whether an answer is still to be written.
    bool holdsRows() const { return !answersDue_.empty(); }

private:
    using Fields = std::vector<std::string>;
    struct Found;

    // What serving a row comes to, settled before the row is claimed. Nothing of it reaches the
    // handle, the backup engine or a report until the claim is committed.
    struct Service {
        enum class Claim { None, Answer, Pending };
        Claim claim = Claim::None; // None: the row is not served now (no answer, or not its turn)
        std::string answer;
        std::function<void()> carryOut; // run once claimed: the accepted work, or a log line
    };
    static Service Answer(std::string response, std::function<void()> then = {});
    static Service Accept(std::function<void()> carryOut);

    void lookUp(bool firstLook);
    void found(Found& found, const std::exception_ptr& failure);
    void serveFound(const WaitingRequest& row);
    void claim(const WaitingRequest& row, Service service);
    void claimed(const WaitingRequest& row, Service& service, bool taken);
    void finishTick();
    void endTick(const std::exception_ptr& failure);
    void report(const std::vector<std::string>& problems) const;
    void takeFinishedReads();
    void takeFinishedRead(WebJobState& flag, const FrameRunPtr& run, std::vector<std::string>& rows,
                          const std::string& command, const std::string& value);
    void takeWithdrawnSetCards();
    void handOver(bool backup, const std::string& id, const std::string& file,
                  const std::string& kept);
    void tryHandOvers();
    bool handOverWaits(bool backup) const;
    void logAnsweredFail(const std::string& command, const std::string& rowId,
                         const std::string& reason) const;
    void writtenRows(const Found& found);
    void noteServing(const ServingLookup& lookup);
    void notice(const std::string& text) const;

    // Dispatch, one procedure per command word.
    Service serve(const WaitingRequest& row);
    Service setBackup(const WaitingRequest& row, const Fields& fields);
    Service setRestore(const WaitingRequest& row, const Fields& fields);
    Service setReport(const WaitingRequest& row, const Fields& fields);
    Service checkConn(const WaitingRequest& row, const Fields& fields);
    Service handleCommand(const WaitingRequest& row, const Fields& fields);
    Service setCard(const WaitingRequest& row, const Fields& fields);
    Service setHandle(const WaitingRequest& row, const Fields& fields);
    Service getSensorMode(const WaitingRequest& row, const Fields& fields);
    Service getPresentedCard(const WaitingRequest& row, const Fields& fields);
    Service checkPassword(const WaitingRequest& row, const Fields& fields);

    std::string accessRefusal(const Fields& fields) const;
    void logRefusal(const WaitingRequest& row, const std::string& why) const;
    Service refuseId(const WaitingRequest& row, const Fields& fields);

    LinkWords& words_;
    const AppSettings& settings_;
    RequestBrokerParts parts_;
    void passOver(const std::string& rowId);

    // Rows served that no answer will ever come to (setField, a short setReport): they wait in
    // the table until they are stale without keeping later requests waiting. Every such row is
    // archived as stale within the stale time, so twice that long later it is forgotten.
    PassedOverRows passedOver_;
    bool ticking_ = false;
    // The rows this tick does not offer: those passed over, and those that must wait for an
    // earlier backup or restore to end (for this tick only, so the rows behind them are served).
    std::set<std::string> notOffered_;
    std::set<std::string> waitingTurn_;
    // The answers of claimed rows not yet written.
    AnswersDue answersDue_;
    // The rows claimed as "server_pending" whose answer is still to come or to be written: kept
    // from the stale move, so nothing accepted is archived without its answer.
    std::set<std::string> accepted_;
    // Whether this instance serves the table (holds the serving lock); nothing before it asked.
    std::optional<bool> serving_;
    // The session holding the serving lock that the last notice named.
    std::optional<ServingLockHolder> notedHolder_;
    // The rows waiting for the reply of a read they queued, in the order they came.
    std::vector<std::string> sensorModeRows_;
    std::vector<std::string> presentedCardRows_;
    // Accepted backups and restores whose hand-over waits for Setting.ini's lock (the engine
    // holds it): asked again at every tick, answered fail when they cannot be asked in time.
    struct HandOverDue {
        bool backup = true;
        std::string id;
        std::string file; // the file to restore; empty for a backup
        std::string kept; // field 1 of a backup request
        std::chrono::steady_clock::time_point since;
    };
    std::vector<HandOverDue> handOversDue_;
    // The setCard rows whose cards are still on their way, with their frames.
    std::vector<std::pair<std::string, FrameRunPtr>> setCardRuns_;
};

// dt minus 180 seconds as "YYYY/MM/DD HH:NN:SS".
std::string GetRequestTimeoutCutoff(const LocalDateTime& dt);

} // namespace lokmar
