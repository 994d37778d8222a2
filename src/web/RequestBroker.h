#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "db/PassedOverRows.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/WebReads.h"
#include "link/queue/CommandQueue.h"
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

// The report behind setReport: (connection string, program folder, TypeA, TypeB, Year, Month)
// to the report's result text, "1setReport_success,<file>" on success. It runs where the table's
// statements run, with the connection string of the table's connection.
using EventReportFunction =
    std::function<std::string(const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, const std::string&)>;

// What the broker works with besides the shared words and the settings.
struct RequestBrokerParts {
    CommandQueue& queue;      // List2 of the main window
    WebReads& reads;          // the handle reads and the setHandle acceptance
    RequestTableAccess table; // request_response and transaction_history
    BackupHandOver& backup;   // the backup engine and its hand-over file
    const Clock& clock;
    EventReportFunction eventReport; // empty: setReport is answered as a failed report
    std::string appPath;             // the program folder, handed to the report
    // A trapped failure of the tick: the description with ", SQL=" and the statement.
    std::function<void(const std::string& message)> logError;
};

// The request broker (DoRequest_ResponseDB, Timer2 of FormDBControl): once a second it tidies
// request_response, serves one waiting request of the web application and archives stale rows.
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

private:
    using Fields = std::vector<std::string>;
    struct Found;
    // A statement of a served row, run after the row is served.
    struct RowWrite {
        std::string rowId;
        std::function<void(RequestTable&)> write;
        std::string failurePrefix; // before the failure's text in the log
    };
    struct ReadAnswer {
        std::string rowId;
        std::string answer;
    };

    void lookUp(std::vector<ReadAnswer> answers);
    void found(Found& found, const std::exception_ptr& failure);
    void serveFound(const WaitingRequest& row);
    void finishTick();
    void endTick(const std::exception_ptr& failure);
    void report(const std::vector<std::string>& problems) const;
    void serve(const WaitingRequest& row);
    std::vector<ReadAnswer> takeFinishedReads();
    void takeFinishedRead(WebJobState& flag, const FrameRunPtr& run, std::vector<std::string>& rows,
                          const std::string& command, const std::string& value,
                          std::vector<ReadAnswer>& answers);
    void takeWithdrawnSetCards(std::vector<ReadAnswer>& answers);
    void logAnsweredFail(const std::string& command, const std::string& rowId,
                         const std::string& reason) const;

    // The row's statements, run once it is served.
    void answer(const WaitingRequest& row, const std::string& response);
    void markPending(const WaitingRequest& row);

    // Dispatch, one procedure per command word.
    void setBackup(const WaitingRequest& row, const Fields& fields);
    void setRestore(const WaitingRequest& row, const Fields& fields);
    void setReport(const WaitingRequest& row, const Fields& fields);
    void checkConn(const WaitingRequest& row, const Fields& fields);
    void handleCommand(const WaitingRequest& row, const Fields& fields);
    void setCard(const WaitingRequest& row, const Fields& fields);
    void setHandle(const WaitingRequest& row, const Fields& fields);
    void getSensorMode(const WaitingRequest& row, const Fields& fields);
    void getPresentedCard(const WaitingRequest& row, const Fields& fields);
    void checkPassword(const WaitingRequest& row, const Fields& fields);

    std::string accessRefusal(const Fields& fields) const;
    void logRefusal(const WaitingRequest& row, const std::string& why) const;
    void refuseId(const WaitingRequest& row, const Fields& fields);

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
    std::vector<RowWrite> rowWrites_;
    // Answers of finished reads whose statement met an outage: sent again on the next tick.
    std::vector<ReadAnswer> unsentAnswers_;
    // The rows waiting for the reply of a read they queued, in the order they came.
    std::vector<std::string> sensorModeRows_;
    std::vector<std::string> presentedCardRows_;
    // The setCard rows whose cards are still on their way, with their frames.
    std::vector<std::pair<std::string, FrameRunPtr>> setCardRuns_;
};

// dt minus 180 seconds as "YYYY/MM/DD HH:NN:SS".
std::string GetRequestTimeoutCutoff(const LocalDateTime& dt);

} // namespace lokmar
