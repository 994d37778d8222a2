#include "link/engine/LinkTimer.h"

#include "core/ByteText.h"
#include "core/DateFormat.h"
#include "link/engine/Text.h"
#include "link/protocol/HandleCommands.h"
#include "link/protocol/PasswordMask.h"
#include "link/protocol/ReplyFrame.h"
#include "link/queue/CommandQueueItem.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace lokmar {

namespace {

constexpr std::string_view kLossText = "No response from handle! handle is disconnected!";
constexpr std::string_view kTrafficStampPicture = "MMM-DD-YYYY  HH:NN:SS";

// The heartbeat's send line, as it ends a traffic line.
std::string heartbeatSendLine() {
    return "[Input]->" + std::string(LoopCmd);
}

// A waiting time held as text in the settings; fallback when it does not read as one.
int intervalFrom(const std::string& text, int fallback) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

} // namespace

LinkTimer::LinkTimer(LinkWords& words, const LinkSettings& settings, LinkTimerParts parts)
    : words_(words), settings_(settings), parts_(std::move(parts)) {}

LinkTimer::Tick LinkTimer::Timer2_Timer() {
    Tick tick{intervalMs_, true, false};
    try {
        if (sendHold_ == 0) {
            sendingTick(tick);
            receive();
        } else {
            waitingTick(tick);
        }
        refreshStatus();
        if (parts_.traffic.count() >= kTrafficListCap) {
            parts_.traffic.removeBottom();
        }
        if (parts_.mainWindow.isClosing()) {
            tick.timerEnabled = false;
        }
    } catch (const std::exception& error) {
        linkError(tick, error.what());
    }
    tick.nextIntervalMs = std::max(1, intervalMs_);
    return tick;
}

// --- Sending tick ---------------------------------------------------------------------------

void LinkTimer::sendingTick(Tick& tick) {
    CommandQueue& queue = parts_.queue;
    // A request's frames go only to the handle it was checked against.
    queue.withdrawRunsNotFor(words_.handle.HandleField[0]);
    if (parts_.mainWindow.value("Check1") == 1 && queue.empty()) {
        queueHeartbeat();
    }
    queueCountShown_ = static_cast<int>(queue.size());
    parts_.mainWindow.setText("Label4", std::to_string(queueCountShown_));
    if (queue.empty()) {
        return;
    }

    if (!parts_.port.Tag.empty() && receive() && parts_.port.Tag.empty() && cmdRetryCount_ > 0) {
        // The reply came after the wait had ended, still to the frame written last; as that
        // frame was written more than once, its duplicates are awaited before the next write.
        sendHold_ = std::max(sendHold_, 1);
        return;
    }
    pendingCmdItem_ = parts_.port.Tag;
    bool prepared = false;
    if (!pendingCmdItem_.empty()) {
        if (cmdRetryCount_ < kMaxResends) {
            prepared = prepareResend(tick);
        } else {
            loss();
        }
    }
    if (pendingCmdItem_.empty() && !queue.empty()) {
        prepared = prepareNextItem(tick);
    }
    if (prepared && parts_.port.PortOpen()) {
        write();
    }
}

void LinkTimer::queueHeartbeat() {
    // A heartbeat waiting time beyond four digits would read back as a different one.
    const int wait = std::clamp(words_.link.LoopCmdInterval, kMinWaitMs, kMaxWaitMs);
    cmdFrameText_ = LoopCmd;
    parts_.queue.append(*MakeCommandQueueItem(wait, LoopCmd));
    const LinkState& link = words_.link;
    if (!words_.handle.HandleField[0].empty() && link.HandleConnectionFlag == 1 &&
        link.UpdateHandleConnectedFlag == kStateIdle) {
        try {
            parts_.progress.CheckHandleDataPolled(parts_.queue);
        } catch (const std::exception& error) {
            parts_.log.error("CheckHandleDataPolledError", error.what());
        }
    }
}

bool LinkTimer::prepareResend(Tick&) {
    // An unanswered write: whoever answers next may be another handle.
    verifiedHandle_.clear();
    const std::optional<ParsedCommandQueueItem> item = ParseCommandQueueItem(pendingCmdItem_);
    if (!item) {
        giveUpItemInFlight();
        return false;
    }
    if (pendingRun_) {
        return checkHandleBeforeResend(item->waitMs);
    }
    ++cmdRetryCount_;
    rxState_ = 0;
    writeSendLine(item->frame);
    cmdFrameText_ = item->frame;
    sendWaitMs_ = item->waitMs;
    intervalMs_ = sendWaitMs_;
    return true;
}

// A frame of a request that waits for its resend goes back to the head of the queue, and the
// handle's ID is read first, as the resend: the frame goes out again only to its own handle. The
// resends counted so far go on with it, so a handle that answers only the ID read is still lost
// after as many unanswered writes as any other.
bool LinkTimer::checkHandleBeforeResend(int waitMs) {
    FrameRunPtr run = std::exchange(pendingRun_, nullptr);
    if (run->withdrawn()) {
        giveUpItemInFlight();
        return false;
    }
    ++cmdRetryCount_;
    parts_.queue.prepend(pendingCmdItem_, run);
    carriedRun_ = std::move(run);
    carriedRetries_ = cmdRetryCount_;
    return prepareIdentityRead(waitMs);
}

// Reads field 00 in place of the next item: the reply tells who answers on the bus.
bool LinkTimer::prepareIdentityRead(int waitMs) {
    pendingCmdItem_ = *MakeCommandQueueItem(std::clamp(waitMs, kMinWaitMs, kMaxWaitMs), LoopCmd);
    pendingRun_ = nullptr;
    writeSendLine(std::string(LoopCmd));
    cmdFrameText_ = LoopCmd;
    sendWaitMs_ = waitMs;
    intervalMs_ = sendWaitMs_;
    rxState_ = 0;
    return true;
}

bool LinkTimer::prepareNextItem(Tick&) {
    // The handle on the bus is known from an answered read of its ID and every write answered
    // since; a request's frame waits for that knowledge to name its handle.
    const FrameRunPtr run = parts_.queue.headRun();
    if (run && verifiedHandle_ != run->handleId()) {
        const std::optional<ParsedCommandQueueItem> head =
            ParseCommandQueueItem(*parts_.queue.head());
        if (head) {
            cmdRetryCount_ = run == carriedRun_ ? carriedRetries_ : 0;
            return prepareIdentityRead(head->waitMs);
        }
    }
    const std::string itemText = parts_.queue.takeHead().value_or("");
    const std::optional<ParsedCommandQueueItem> item = ParseCommandQueueItem(itemText);
    if (!item) {
        // Not "T" + a waiting time of 1-9999 ms + ":": it cannot be timed, so it is not sent.
        parts_.log.error("Timer2Error", "queue item without a waiting time dropped: " + itemText);
        return false;
    }
    writeSendLine(item->frame);
    cmdFrameText_ = item->frame;
    sendWaitMs_ = item->waitMs;
    intervalMs_ = sendWaitMs_;
    pendingCmdItem_ = itemText;
    pendingRun_ = run;
    cmdRetryCount_ = 0;
    if (run && run == carriedRun_) {
        cmdRetryCount_ = carriedRetries_;
    }
    carriedRun_.reset();
    carriedRetries_ = 0;
    rxState_ = 0;
    return true;
}

void LinkTimer::write() {
    flushStaleInput();
    parts_.port.Tag = pendingCmdItem_;
    answered_ = AnsweredFrame::Of(cmdFrameText_);
    answered_.run = pendingRun_;
    replyFiled_ = false;
    duplicatesAbsorbed_ = false;
    restOfLineWaits_ = 0;
    parts_.port.Output(CMixXXtoString(cmdFrameText_));
    lastWriteAt_ = parts_.clock.steadyNow();
    if (words_.link.HandleConnectionFlag == 1 && settings_.optShowInSysTray == 1 && parts_.tray) {
        parts_.tray->setPicture(TraySink::kFrameWritten);
    }
    ++sendHold_;
}

void LinkTimer::writeSendLine(const std::string& frame) {
    if (!topLineEndsWith(heartbeatSendLine())) {
        parts_.traffic.insertTop(stamp() + " [Input]->" + MaskConfigPassword(frame));
    }
}

// --- Waiting tick and reception -------------------------------------------------------------

void LinkTimer::waitingTick(Tick&) {
    // What arrived during the wait decides how the wait ends.
    const bool read = receive();
    if (awaitingRestOfReply()) {
        ++restOfLineWaits_;
        ++rxState_;
        intervalMs_ = kRestOfLineIntervalMs;
        return;
    }
    if (duplicateMayFollow()) {
        duplicatesAbsorbed_ = true;
        const int remainingMs = duplicateWindowMs();
        if (remainingMs > 0) {
            // The earlier writes may still draw their replies; they arrive now and are dropped,
            // so none is filed under the next frame.
            intervalMs_ = std::min(remainingMs, kMaxWaitMs);
            return;
        }
    }
    endWait(read);
}

// The beginning of the reply to the frame in flight is held: its rest is awaited, a few times,
// except after the heartbeat, which is asked again soon anyway.
bool LinkTimer::awaitingRestOfReply() const {
    return !replyFiled_ && splitter_.holding() && restOfLineWaits_ < kMaxRestOfLineWaits &&
           !topLineEndsWith(heartbeatSendLine());
}

bool LinkTimer::duplicateMayFollow() const {
    return replyFiled_ && cmdRetryCount_ > 0 && !duplicatesAbsorbed_ && !nextIsTheHeartbeatAgain();
}

// A resent heartbeat, answered, with the same heartbeat item next in the queue: a late reply of
// its earlier writes is filed under that heartbeat, within as long a wait, and means what it meant
// the first time, so nothing needs the wait. Senders append behind the head (the link itself puts
// only a request's resent frame back ahead of it, never while a heartbeat is in flight), and a
// queue emptied meanwhile gets a heartbeat first again. Without this a handle answering again
// after a loss held the link for twice the discovery interval before anything could read it.
bool LinkTimer::nextIsTheHeartbeatAgain() const {
    const std::string* next = parts_.queue.head();
    return next && *next == pendingCmdItem_ && answered_.text == LoopCmd;
}

// A handle answers within twice a frame's waiting time or is taken for silent: a duplicate can
// only come until that long after the latest write of the frame. Bounding the wait by the
// latest write, not by the number of writes, keeps a handle that answers again after a few
// unanswered heartbeats from holding the link for seconds.
int LinkTimer::duplicateWindowMs() const {
    const auto sinceWrite = std::chrono::duration_cast<std::chrono::milliseconds>(
        parts_.clock.steadyNow() - lastWriteAt_);
    return 2 * sendWaitMs_ - static_cast<int>(sinceWrite.count());
}

// A read in this tick keeps one more short waiting tick, so the next frame goes out about
// 100 ms after the reply was read, as when the reply is read in time.
void LinkTimer::endWait(bool readThisTick) {
    rxState_ = rxState_ == 0 ? 1 : 0;
    sendHold_ = readThisTick ? 1 : 0;
    if (!readThisTick) {
        splitter_.drop();
    }
    intervalMs_ = kWaitEndIntervalMs;
}

// Reads what waits in the receive buffer; true when anything was read.
bool LinkTimer::receive() {
    if (parts_.port.PortOpen() && parts_.port.InBufferCount() > 0) {
        ++rxState_;
        DoCommReturn();
        return true;
    }
    return false;
}

void LinkTimer::DoCommReturn() {
    bool replyStarted = false;
    try {
        if (parts_.port.PortOpen()) {
            const std::string bytes = parts_.port.Input();
            if (settings_.optShowInSysTray == 1 && parts_.tray) {
                parts_.tray->setPicture(TraySink::kDataReceived);
            }
            const std::vector<std::string> lines = splitter_.take(bytes);
            logDroppedBytes(splitter_.dropped());
            for (const std::string& line : lines) {
                fileOrDrop(line);
            }
            replyStarted = !lines.empty() || splitter_.holding();
            if (!splitter_.holding()) {
                rxState_ = 99;
            }
            ++sendHold_;
        }
    } catch (const std::exception& error) {
        parts_.log.error("DoCommReturnError", error.what());
        replyStarted = true;
    }
    // A reply (or its beginning) answers the item in flight: it is not resent. Bytes that begin
    // no reply answer nothing.
    if (replyStarted) {
        parts_.port.Tag.clear();
    }
}

// The first reply that carries the code of the frame written last is that frame's reply; any
// other line is shown and dropped.
void LinkTimer::fileOrDrop(const std::string& rawLine) {
    if (answered_.empty()) {
        showDroppedLine(rawLine, "no frame awaits a reply");
        return;
    }
    if (replyFiled_) {
        showDroppedLine(rawLine, "frame " + answered_.text + " is answered already");
        return;
    }
    const std::optional<ReplyFrame> reply = DecodeReplyFrame(rawLine);
    if (reply && reply->code != answered_.code) {
        showDroppedLine(rawLine, "reply " + reply->code + " does not answer " + answered_.text);
        return;
    }
    replyFiled_ = true;
    if (answered_.run) {
        answered_.run->frameAnswered();
    }
    ShowCommOutput(rawLine);
    if (reply && reply->repeatsCode && answered_.code == "71" && answered_.number == 0) {
        verifiedHandle_ = words_.handle.HandleField[0];
    }
}

void LinkTimer::ShowCommOutput(const std::string& rawLine) {
    const std::string masked = MaskConfigPasswordBytes(rawLine);
    const std::string shown = ToMixXX(masked);
    if (settings_.optEnableLog_RS485IO == 1) {
        parts_.log.ioLine(CBytetoXX(masked));
    }
    parts_.traffic.insertTop(stamp() + " [Output]->" + shown);
    parts_.parser.DoAnalysis(rawLine, answered_);
}

void LinkTimer::showDroppedLine(const std::string& rawLine, std::string_view why) {
    const std::string masked = MaskConfigPasswordBytes(rawLine);
    if (settings_.optEnableLog_RS485IO == 1) {
        parts_.log.ioLine(CBytetoXX(masked));
    }
    parts_.traffic.insertTop(stamp() + " [Output]->" + ToMixXX(masked));
    parts_.log.error("DoCommReturnError",
                     "received line dropped (" + std::string(why) + "): " + ToMixXX(masked));
}

// Bytes outside any reply may be the broken remains of one: only their number is logged.
void LinkTimer::logDroppedBytes(const std::string& bytes) {
    if (!bytes.empty()) {
        parts_.log.error("DoCommReturnError",
                         std::to_string(bytes.size()) + " received bytes outside a reply dropped");
    }
}

// Whatever is still unread when the next frame goes out belongs to an earlier one: it is read
// and dropped, so the reply that follows the write is the write's own.
void LinkTimer::flushStaleInput() {
    splitter_.drop();
    if (!parts_.port.PortOpen() || parts_.port.InBufferCount() <= 0) {
        return;
    }
    const std::vector<std::string> lines = splitter_.take(parts_.port.Input());
    logDroppedBytes(splitter_.dropped());
    for (const std::string& line : lines) {
        showDroppedLine(line, "arrived after its frame's wait");
    }
    splitter_.drop();
}

// --- Status ---------------------------------------------------------------------------------

void LinkTimer::refreshStatus() {
    MainWindowControls& window = parts_.mainWindow;
    const std::string handleId = linktext::trimBlanks(words_.handle.HandleField[0]);
    switch (words_.link.UpdateHandleConnectedFlag) {
    case kStateFullReadRunning: {
        const LoadProgressWords& progress = words_.progress;
        if (progress.ApplyInProgress != 1 && progress.PollInProgress != 1) {
            std::string text =
                linktext::replaceAll(settings_.msgLoadProgress, "[LM71LMRF(0)]", handleId);
            text = linktext::replaceAll(std::move(text), "[ProgressPercentage]",
                                        std::to_string(101 - queueCountShown_));
            window.setText("labNotics", text);
        }
        if (settings_.utilityIdentity()) {
            window.setForeColor("labUtility(5)", ForeColor::Black);
            window.setText("labUtility(5)", window.text("labNotics"));
        }
        balloon(window.text("labNotics"));
        break;
    }
    case kStateFullReadDone:
    case kStateWritingRow: {
        std::string text = linktext::replaceAll(settings_.msgConnected, "[LM71LMRF(0)]", handleId);
        text = linktext::replaceAll(std::move(text), "[SerialPort]",
                                    std::to_string(parts_.port.CommPort()));
        window.setText("labNotics", text);
        if (settings_.utilityIdentity()) {
            window.setForeColor("labUtility(16)", ForeColor::Black);
            window.setText("labUtility(16)", text);
        }
        balloon(text);
        if (settings_.optShowInSysTray == 1 && parts_.tray) {
            parts_.tray->setPicture(TraySink::kFullReadComplete);
        }
        break;
    }
    default:
        break;
    }
}

void LinkTimer::balloon(const std::string& message) {
    if (parts_.tray && settings_.balloonsShown()) {
        parts_.tray->ShowBalloonTip(message, "", 1, settings_.optSysIconTipsTimeOut);
    }
}

// --- Loss and link error --------------------------------------------------------------------

void LinkTimer::giveUpItemInFlight() {
    if (pendingRun_) {
        pendingRun_->withdraw("the handle did not answer it");
    }
    pendingRun_.reset();
    cmdRetryCount_ = 0;
    rxState_ = 0;
    pendingCmdItem_.clear();
    parts_.port.Tag.clear();
    answered_ = AnsweredFrame();
    replyFiled_ = false;
}

void LinkTimer::loss() {
    markLinkLost();
    MainWindowControls& window = parts_.mainWindow;
    if (settings_.utilityIdentity() && window.text("labNotics") == "Disconnected") {
        window.setForeColor("labUtility(5)", ForeColor::Black);
        window.setText("labUtility(5)", "");
    }
}

void LinkTimer::markLinkLost() {
    giveUpItemInFlight();
    verifiedHandle_.clear();
    LinkState& link = words_.link;
    link.LoopCmdInterval = intervalFrom(settings_.optConnectionDiscoverInterval, 4000);
    link.UpdateHandleConnectedFlag = kStateNoHandle;
    // No reply will end a running sequence now; the panel must not stay locked waiting for it.
    words_.progress.ApplyInProgress = 0;
    words_.progress.PollInProgress = 0;
    if (!topLineEndsWith(kLossText) && !words_.handle.HandleField[0].empty()) {
        reportLoss();
    }
    link.HandleConnectionFlag = 0;
}

void LinkTimer::reportLoss() {
    MainWindowControls& window = parts_.mainWindow;
    parts_.traffic.insertTop(stamp() + " [Input]->" + std::string(kLossText));
    window.ClearUtilityData();
    // The panel reset empties the queue; the link relies on it.
    parts_.queue.clear("the handle stopped answering");
    const std::string notice = linktext::replaceAll(
        settings_.msgLinkLost, "[LM71LMRF(0)]", linktext::trimBlanks(words_.handle.HandleField[0]));
    window.setText("labNotics", notice);
    if (settings_.utilityIdentity()) {
        // The status line too: a finished load's "100%" must not outlive the handle.
        for (const char* line : {"labUtility(16)", "labUtility(5)"}) {
            window.setForeColor(line, ForeColor::Red);
            window.setText(line, notice);
        }
    }
    if (settings_.optShowInSysTray == 1 && parts_.tray) {
        balloon(notice);
        parts_.tray->setPicture(TraySink::kLinkLost);
    }
    words_.handle.HandleField[0].clear();
}

void LinkTimer::linkError(Tick& tick, const std::string& message) {
    try {
        parts_.port.setPortOpen(false);
    } catch (const std::exception&) {
        // The port is gone already; the scan reopens the link.
    }
    try {
        markLinkLost();
    } catch (const std::exception& error) {
        parts_.log.error("Timer2Error", error.what());
    }
    tick.startPortScan = true;
    tick.timerEnabled = false;
    parts_.log.error("Timer2Error", message);
}

// --- Helpers --------------------------------------------------------------------------------

bool LinkTimer::topLineEndsWith(std::string_view text) const {
    return parts_.traffic.top().ends_with(text);
}

std::string LinkTimer::stamp() const {
    return FormatDateText(parts_.clock.localNow(), kTrafficStampPicture);
}

} // namespace lokmar
