#include "link/engine/LinkTimer.h"

#include "core/ByteText.h"
#include "core/DateFormat.h"
#include "link/engine/Text.h"
#include "link/protocol/HandleCommands.h"
#include "link/protocol/PasswordMask.h"
#include "link/queue/CommandQueueItem.h"

#include <algorithm>
#include <charconv>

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
        } else {
            waitingTick(tick);
        }
        receive();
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
    if (parts_.mainWindow.value("Check1") == 1 && queue.empty()) {
        queueHeartbeat();
    }
    queueCountShown_ = static_cast<int>(queue.size());
    parts_.mainWindow.setText("Label4", std::to_string(queueCountShown_));
    if (queue.empty()) {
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
    const std::optional<ParsedCommandQueueItem> item = ParseCommandQueueItem(pendingCmdItem_);
    if (!item) {
        giveUpItemInFlight();
        return false;
    }
    ++cmdRetryCount_;
    rxState_ = 0;
    writeSendLine(item->frame);
    cmdFrameText_ = item->frame;
    sendWaitMs_ = item->waitMs;
    intervalMs_ = sendWaitMs_;
    return true;
}

bool LinkTimer::prepareNextItem(Tick&) {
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
    cmdRetryCount_ = 0;
    rxState_ = 0;
    return true;
}

void LinkTimer::write() {
    parts_.port.Tag = pendingCmdItem_;
    answered_ = AnsweredFrame::Of(cmdFrameText_);
    parts_.port.Output(CMixXXtoString(cmdFrameText_));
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
    const bool restOfLineAwaited =
        rxState_ >= 2 && rxState_ <= 5 && !topLineEndsWith(heartbeatSendLine());
    if (restOfLineAwaited) {
        ++rxState_;
        intervalMs_ = kRestOfLineIntervalMs;
        return;
    }
    rxState_ = rxState_ == 0 ? 1 : 0;
    sendHold_ = 0;
    splitter_.drop();
    intervalMs_ = kWaitEndIntervalMs;
}

void LinkTimer::receive() {
    if (parts_.port.PortOpen() && parts_.port.InBufferCount() > 0) {
        ++rxState_;
        DoCommReturn();
    }
}

void LinkTimer::DoCommReturn() {
    try {
        if (parts_.port.PortOpen()) {
            const std::string bytes = parts_.port.Input();
            if (settings_.optShowInSysTray == 1 && parts_.tray) {
                parts_.tray->setPicture(TraySink::kDataReceived);
            }
            for (const std::string& line : splitter_.take(bytes)) {
                ShowCommOutput(line);
            }
            if (!splitter_.holding()) {
                rxState_ = 99;
            }
            ++sendHold_;
        }
    } catch (const std::exception& error) {
        parts_.log.error("DoCommReturnError", error.what());
    }
    // Any byte counts as an answer: the item in flight is never resent.
    parts_.port.Tag.clear();
}

void LinkTimer::ShowCommOutput(const std::string& rawLine) {
    const std::string masked = MaskConfigPasswordBytes(rawLine, answered_.text);
    const std::string shown = ToMixXX(masked);
    if (settings_.optEnableLog_RS485IO == 1) {
        parts_.log.ioLine(CBytetoXX(masked));
    }
    parts_.traffic.insertTop(stamp() + " [Output]->" + shown);
    parts_.parser.DoAnalysis(rawLine, answered_);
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
    cmdRetryCount_ = 0;
    rxState_ = 0;
    pendingCmdItem_.clear();
    parts_.port.Tag.clear();
    answered_ = AnsweredFrame();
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
    parts_.queue.clear(); // the panel reset empties the queue; the link relies on it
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
