#include "link/queue/CommandQueue.h"

#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/ErrorTrap.h"
#include "link/queue/CommandQueueItem.h"
#include "platform/TextTrim.h"

#include <charconv>

namespace lokmar {

namespace {

constexpr std::string_view kModule = "FormCommunication";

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
    std::string_view timeText = RespTime;
    std::optional<long long> waitMs = wholeNumber(timeText);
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
    if (appSettings().EmuMode != 0) {
        QueueEmuCommand(std::move(normalised));
        return true;
    }
    append(*MakeCommandQueueItem(static_cast<int>(*waitMs), normalised));
    return true;
}

bool CommandQueue::SendHandleCommand(std::string_view body, std::string_view RespTime) {
    return SendHandleCommands({CommandBody::Built(std::string(body))}, RespTime);
}

bool CommandQueue::SendHandleCommand(const CommandBody& body, std::string_view RespTime) {
    return SendHandleCommands({body}, RespTime);
}

bool CommandQueue::SendHandleCommands(const std::vector<CommandBody>& bodies,
                                      std::string_view RespTime) {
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
        if (!SendDirectCmd(frame, RespTime)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> CommandQueue::takeHead() {
    if (items_.empty())
        return std::nullopt;
    std::string item = std::move(items_.front());
    items_.pop_front();
    notifyChanged();
    return item;
}

void CommandQueue::append(std::string item) {
    items_.push_back(std::move(item));
    notifyChanged();
}

void CommandQueue::clear() {
    items_.clear();
    notifyChanged();
}

void CommandQueue::QueueEmuCommand(std::string cmd) {
    append(std::to_string(ring_.Store(std::move(cmd))));
}

void CommandQueue::notifyChanged() {
    if (changed_)
        changed_();
}

} // namespace lokmar
