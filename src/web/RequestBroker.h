#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "db/PassedOverRows.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/WebReads.h"
#include "link/queue/CommandQueue.h"
#include "web/BackupHandOver.h"
#include "web/RequestTable.h"

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lokmar {

// The report behind setReport: (program folder, TypeA, TypeB, Year, Month) to the report's
// result text, "1setReport_success,<file>" on success.
using EventReportFunction =
    std::function<std::string(const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&)>;

// What the broker works with besides the shared words and the settings.
struct RequestBrokerParts {
    CommandQueue& queue;    // List2 of the main window
    WebReads& reads;        // the handle reads and the setHandle acceptance
    RequestTable& table;    // request_response, on the broker's one connection
    BackupHandOver& backup; // the backup engine and its hand-over file
    const Clock& clock;
    EventReportFunction eventReport; // empty: setReport is answered as a failed report
    std::string appPath;             // the program folder, handed to the report
    // A trapped failure of the tick: the description with ", SQL=" and the statement.
    std::function<void(const std::string& message)> logError;
};

// The request broker (DoRequest_ResponseDB, Timer2 of FormDBControl): once a second it tidies
// request_response, serves one waiting request of the web application and archives stale rows.
// It never waits for the handle: handle requests only queue frames; their answers come later.
class RequestBroker {
public:
    RequestBroker(LinkWords& words, const AppSettings& settings, RequestBrokerParts parts);

    // One tick. A database failure ends it where it happened; the next tick starts afresh.
    void DoRequest_ResponseDB();

    // The getSensorMode and getPresentedCard rows still waiting for their read.
    std::size_t pendingReads() const { return sensorModeRows_.size() + presentedCardRows_.size(); }

private:
    using Fields = std::vector<std::string>;
    void tick();
    template <typename Step> void runStep(Step step);
    void serveNext();
    void serve(const WaitingRequest& row);
    void answerFinishedReads();
    void answerFinishedRead(std::int16_t& flag, std::vector<std::string>& rows,
                            const std::string& command, const std::string& value);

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
    void passOver(const WaitingRequest& row);

    // Rows served that no answer will ever come to (setField, a short setReport): they wait in
    // the table until they are stale without keeping later requests waiting. Every such row is
    // archived as stale within the stale time, so twice that long later it is forgotten.
    PassedOverRows passedOver_;
    // The rows of this tick that must wait for an earlier backup or restore to end.
    std::set<std::string> waitingTurn_;
    // The rows waiting for the reply of a read they queued, in the order they came.
    std::vector<std::string> sensorModeRows_;
    std::vector<std::string> presentedCardRows_;
};

// dt minus 180 seconds as "YYYY/MM/DD HH:NN:SS".
std::string GetRequestTimeoutCutoff(const LocalDateTime& dt);

} // namespace lokmar
