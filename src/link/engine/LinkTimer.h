#pragma once

#include "core/Clock.h"
#include "link/engine/AnsweredFrame.h"
#include "link/engine/LinkLog.h"
#include "link/engine/LinkSettings.h"
#include "link/engine/LoadProgress.h"
#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"
#include "link/engine/ReceiveSplitter.h"
#include "link/engine/ReplyParser.h"
#include "link/queue/CommandQueue.h"
#include "platform/CommControl.h"

#include <string>

namespace lokmar {

// What the link timer works on besides the shared words.
struct LinkTimerParts {
    CommControl& port; // MSComm1; its Tag is the in-flight marker
    const Clock& clock;
    CommandQueue& queue; // List2
    MainWindowControls& mainWindow;
    TrafficList& traffic; // List1
    TraySink* tray;       // null when there is no notification-area icon
    LinkLog& log;
    ReplyParser& parser;
    LoadProgress& progress;
};

// The logic of Timer2 of the main window: one frame in flight at a time, resends, loss,
// heartbeat, reception and line splitting. The form forwards each tick and applies the result.
class LinkTimer {
public:
    struct Tick {
        int nextIntervalMs; // never 0
        bool timerEnabled;  // false: the tick switched the timer off
        bool startPortScan; // the link failed: Timer1 must scan for the port again
    };

    static constexpr int kDesignIntervalMs = 400;
    static constexpr int kWaitEndIntervalMs = 50;
    static constexpr int kRestOfLineIntervalMs = 1000;
    static constexpr int kMaxResends = 4;
    static constexpr int kMaxRestOfLineWaits = 4;
    static constexpr int kTrafficListCap = 9999;

    LinkTimer(LinkWords& words, const LinkSettings& settings, LinkTimerParts parts);

    Tick Timer2_Timer();

    // Link variables, readable for the status views and tests.
    int SendHold() const { return sendHold_; }
    int RxState() const { return rxState_; }
    int CmdRetryCount() const { return cmdRetryCount_; }
    const std::string& PendingCmdItem() const { return pendingCmdItem_; }
    const std::optional<std::string>& RxRest() const { return splitter_.RxRest(); }
    const AnsweredFrame& answeredFrame() const { return answered_; }

private:
    void sendingTick(Tick& tick);
    void queueHeartbeat();
    bool prepareResend(Tick& tick);
    bool prepareNextItem(Tick& tick);
    bool checkHandleBeforeResend(int waitMs);
    bool prepareIdentityRead(int waitMs);
    void write();
    void waitingTick(Tick& tick);
    bool awaitingRestOfReply() const;
    bool duplicateMayFollow() const;
    bool nextIsTheHeartbeatAgain() const;
    int duplicateWindowMs() const;
    void endWait(bool readThisTick);
    bool receive();
    void DoCommReturn();
    void fileOrDrop(const std::string& rawLine);
    void ShowCommOutput(const std::string& rawLine);
    void showDroppedLine(const std::string& rawLine, std::string_view why);
    void logDroppedBytes(const std::string& bytes);
    void flushStaleInput();
    void refreshStatus();
    void loss();
    void markLinkLost();
    void giveUpItemInFlight();
    void reportLoss();
    void linkError(Tick& tick, const std::string& message);

    void writeSendLine(const std::string& frame);
    bool topLineEndsWith(std::string_view text) const;
    // The time stamp of a traffic line, read when the line is written.
    std::string stamp() const;
    void balloon(const std::string& message);

    LinkWords& words_;
    const LinkSettings& settings_;
    LinkTimerParts parts_;

    int sendHold_ = 0;
    int rxState_ = 0;
    int cmdRetryCount_ = 0;
    int sendWaitMs_ = 0;
    int intervalMs_ = kDesignIntervalMs;
    int queueCountShown_ = 0; // Label4
    std::string pendingCmdItem_;
    std::string cmdFrameText_;
    AnsweredFrame answered_;
    ReceiveSplitter splitter_;
    // The frame written last has had its one reply filed; later lines until the next write are
    // dropped (a handle answers each write once; a second line is a duplicate or an intruder).
    bool replyFiled_ = false;
    // The extra wait for duplicate replies of a resent frame has been given.
    bool duplicatesAbsorbed_ = false;
    std::chrono::steady_clock::time_point lastWriteAt_;
    int restOfLineWaits_ = 0;
    // The web request's run of the item in flight; null for any other frame.
    FrameRunPtr pendingRun_;
    // The handle whose ID the last read of field 00 returned, while every write since was
    // answered; empty once a write went unanswered.
    std::string verifiedHandle_;
    // A request's frame put back for the ID read before its resend, and its resends so far.
    FrameRunPtr carriedRun_;
    int carriedRetries_ = 0;
};

} // namespace lokmar
