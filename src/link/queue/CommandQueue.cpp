/*
 * Turns commands into queue items and keeps two parallel deques, one of item texts and one of the
 * runs they belong to. The Send methods all end in queueCmd, which settles the waiting time,
 * normalises the text and passes it to append, directly or by way of the emulation ring.
 * Insertions and removals touch both deques at the same position before listeners are told, so
 * headRun matches the item that takeHead would return. Withdrawing also marks the run object
 * itself, which other holders of the pointer can see.
 */
#include "link/queue/CommandQueue.h"

#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/ErrorTrap.h"
#include "link/queue/CommandQueueItem.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <charconv>

namespace lokmar {

namespace {

constexpr std::string_view kModule = "FormCommunication";

// Comparing end with the end of the text refuses trailing characters, so "400ms" gives nothing
// although 400 was parsed. A number too large for long long is refused through error. "-5" does
// parse and is left to the range check in queueCmd.
std::optional<long long> wholeNumber(std::string_view text) {
    text = TrimSpaces(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

bool CommandQueue::SendDirectCmd(std::string_view Cmd, std::string_view RespTime) {
    return queueCmd(Cmd, RespTime, {});
}

bool CommandQueue::queueCmd(std::string_view Cmd, std::string_view RespTime,
                            const FrameRunPtr& run) {
    std::string_view timeText = RespTime;
    std::optional<long long> waitMs = wholeNumber(timeText);
    // timeText changes along with waitMs so that the log quotes the setting that failed. The swap
    // happens once: a setting of 0 stays 0 and fails the range check below.
    if (waitMs == 0) {
        timeText = appSettings().optCmdResponseTime1;
        waitMs = wholeNumber(timeText);
    }
    if (!waitMs) {
        TrapError(kModule, "SendDirectCmdError",
                  "the waiting time " + quoted(timeText) +
                      " is not a whole number of milliseconds; nothing was queued");
        return false;
    }
    if (!IsValidWaitMs(*waitMs)) {
        TrapError(kModule, "SendDirectCmdError",
                  "the waiting time " + std::to_string(*waitMs) +
                      " ms is outside 1-9999; nothing was queued");
        return false;
    }

    std::string normalised = SafeMixXX(CMixXXtoString(Cmd));
    // Both branches come after the time checks, so emulation refuses a bad waiting time just as
    // the real queue does.
    if (appSettings().EmuMode != 0) {
        QueueEmuCommand(std::move(normalised), run);
        return true;
    }
    // The range check above guarantees that the returned optional holds a value and that the cast
    // to int loses nothing.
    append(*MakeCommandQueueItem(static_cast<int>(*waitMs), normalised), run);
    return true;
}

bool CommandQueue::SendHandleCommand(std::string_view body, std::string_view RespTime,
                                     const FrameRunPtr& run) {
    return SendHandleCommands({CommandBody::Built(std::string(body))}, RespTime, run);
}

bool CommandQueue::SendHandleCommand(const CommandBody& body, std::string_view RespTime,
                                     const FrameRunPtr& run) {
    return SendHandleCommands({body}, RespTime, run);
}

bool CommandQueue::SendHandleCommands(const std::vector<CommandBody>& bodies,
                                      std::string_view RespTime, const FrameRunPtr& run) {
    // All frames are built before the first is queued; otherwise a refusal halfway would leave
    // part of the sequence in the queue.
    std::vector<std::string> frames;
    frames.reserve(bodies.size());
    for (const CommandBody& body : bodies) {
        const CommandFrameText frame =
            body.ok() ? WrapCommandFrame(body.text) : CommandFrameText::Refused(body.error);
        if (!frame.ok()) {
            TrapError(kModule, "SendHandleCommandError", frame.error + "; nothing was queued");
            return false;
        }
        frames.push_back(frame.text);
    }
    // One waiting time for all: when it is refused for the first frame, it is for every frame.
    for (const std::string& frame : frames) {
        if (!queueCmd(frame, RespTime, run)) {
            return false;
        }
    }
    // An empty list also ends here: it succeeds with nothing queued and its waiting time
    // unchecked.
    return true;
}

std::optional<std::string> CommandQueue::takeHead() {
    if (items_.empty())
        return std::nullopt;
    std::string item = std::move(items_.front());
    items_.pop_front();
    // The run's count of unanswered frames stays as it is, since taking a frame off is not yet its
    // answer.
    runs_.pop_front();
    notifyChanged();
    return item;
}

const FrameRunPtr& CommandQueue::headRun() const {
    // The static null pointer gives the reference something to refer to when the queue is empty.
    // Otherwise it refers into runs_, so copy it before takeHead removes that element.
    static const FrameRunPtr none;
    return runs_.empty() ? none : runs_.front();
}

void CommandQueue::append(std::string item, const FrameRunPtr& run) {
    items_.push_back(std::move(item));
    runs_.push_back(run);
    if (run) {
        run->frameQueued();
    }
    notifyChanged();
}

// Does not call frameQueued: the item was counted when it was appended, and counting it twice
// would keep allAnswered from becoming true.
void CommandQueue::prepend(std::string item, const FrameRunPtr& run) {
    items_.push_front(std::move(item));
    runs_.push_front(run);
    notifyChanged();
}

void CommandQueue::clear(const std::string& reason) {
    // A run with several frames is withdrawn several times here, which changes nothing after the
    // first because FrameRun keeps its first reason.
    for (const FrameRunPtr& run : runs_) {
        if (run) {
            run->withdraw(reason);
        }
    }
    items_.clear();
    runs_.clear();
    notifyChanged();
}

void CommandQueue::withdraw(const FrameRunPtr& run, const std::string& reason) {
    if (!run) {
        return;
    }
    // Marks the run even when none of its frames is queued any more.
    run->withdraw(reason);
    bool removed = false;
    // Walks backwards so that an erase shifts only positions already visited. With the run at 1
    // and 2, position 2 goes first and 1 is still right.
    for (std::size_t at = items_.size(); at-- > 0;) {
        if (runs_[at] == run) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
            runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(at));
            removed = true;
        }
    }
    if (removed) {
        notifyChanged();
    }
}

void CommandQueue::withdrawRunsNotFor(const std::string& handleId) {
    // Collects copies first, because withdraw erases from runs_ and would invalidate the iterators
    // of a loop over it.
    std::vector<FrameRunPtr> stale;
    for (const FrameRunPtr& run : runs_) {
        if (run && run->handleId() != handleId &&
            std::find(stale.begin(), stale.end(), run) == stale.end()) {
            stale.push_back(run);
        }
    }
    const std::string reason = handleId.empty()
                                   ? "no handle answers on the link any more"
                                   : "another handle (" + SafeMixXX(handleId) + ") is on the link";
    for (const FrameRunPtr& run : stale) {
        withdraw(run, reason);
    }
}

void CommandQueue::QueueEmuCommand(std::string cmd, const FrameRunPtr& run) {
    // The item is the bare slot number, such as "1" for the first command after Start, without
    // prefix or waiting time.
    append(std::to_string(ring_.Store(std::move(cmd))), run);
}

void CommandQueue::notifyChanged() {
    if (changed_)
        changed_();
}

} // namespace lokmar
