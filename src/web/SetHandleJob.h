#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "link/engine/ProgramWords.h"
#include "link/queue/CommandQueue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lokmar {

// What the setHandle job works with besides the shared words and the settings.
struct SetHandleJobParts {
    CommandQueue& queue; // List2
    const ModelTable& models;
    const Clock& clock;
    // Whether a sequence queued before the job (a poll, an Apply, a setCard) has not yet
    // received the reply to its read of slot 54; the job's own frames go out after it.
    std::function<bool()> earlierSequenceRunning;
    // The error of the database writes that stored the job's read-back; empty when they
    // succeeded.
    std::function<std::string()> storeFailure;
    // Answers the request row: (transaction_id, answer text).
    std::function<void(const std::string&, const std::string&)> answer;
    // DoCleanUpUserToBeDeleted and DoCleanUpMasterToBeDeleted.
    std::function<void()> cleanUp;
    std::function<void(const std::string&)> showStatus; // Label1
    // Tells the error log why a job was answered fail: the web application only sees the fail.
    std::function<void(const std::string&)> logFailure;
};

// The setHandle job (Timer2 of FormCheckHandle, every 500 ms): turns an accepted setHandle
// request into field and card writes with their read-backs, follows Proc_setHandleFlag to the
// stored read-back and answers the row "setHandle_success" or "setHandle_fail".
class SetHandleJob {
public:
    // A job whose state has not moved (nor its frames left the queue) for this long is given up.
    static constexpr std::chrono::seconds kStallTimeout{60};

    SetHandleJob(LinkWords& words, const AppSettings& settings, SetHandleJobParts parts);

    // One tick; closing is FormState of FormCheckHandle reading "closing". False: the timer
    // must stop.
    bool Timer2_Timer(bool closing);

    // Queues the job's frames (state 2).
    void StartsetHandle(const WebRequestInHand& job);
    // Answers the job's row (1 success, 0 failure), frees the job and tidies card holders.
    int DoServer_response(int result);

private:
    bool dropJobTakenAway();
    void takeUpJob();
    std::string handleChange(const WebRequestInHand& job) const;
    void withdrawFrames(const std::string& reason);
    void fail(std::string reason);
    std::string failureOfFinishedJob() const;
    void logFailure(const std::string& transactionId, const std::string& reason) const;
    void watchProgress();
    void planFrames(const std::vector<std::string>& request);
    void planCards(const std::vector<std::string>& request,
                   const std::vector<std::string>& adminCards);
    void writeField(int field, const std::string& value);
    void writeSlot(int slot, const std::string& card);
    void queue(CommandBody body);

    LinkWords& words_;
    const AppSettings& settings_;
    SetHandleJobParts parts_;
    std::optional<WebRequestInHand> jobInHand_; // taken up by this timer; a reset drops it
    std::vector<CommandBody> planned_;          // the frames of the job being started
    FrameRunPtr run_;                           // the frames queued for the job in hand
    std::string failure_; // why the job fails (the handle was lost, it stalled); empty if not
    std::pair<int, std::size_t> lastProgress_{-1, 0};
    std::chrono::steady_clock::time_point lastProgressAt_{};
};

} // namespace lokmar
