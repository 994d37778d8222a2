#pragma once

#include "link/protocol/FrameText.h"
#include "link/queue/EmulationRing.h"
#include "link/queue/FrameRun.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokmar {

// The outbound command queue of the main window (its list List2), first in first out. Senders
// append through SendDirectCmd and never touch the port; the link timer peeks at and takes the
// head item, one per sending tick, and parses it with ParseCommandQueueItem.
// Every call reads optCmdResponseTime1 and EmuMode from the program's settings afresh.
class CommandQueue {
public:
    // Appends "T" + four-digit waiting time + ":" + Cmd. Cmd may be raw bytes, byte-text or both;
    // it is stored as MixXX that reads back as exactly its bytes. RespTime is a whole number of
    // milliseconds, "0" meaning optCmdResponseTime1. With EmuMode on, Cmd goes to the emulation
    // ring and the queue receives the slot number instead. A time that is no whole number or lies
    // outside 1-9999 queues nothing and is logged under "SendDirectCmdError". Returns whether
    // something was queued; the program's callers ignore it.
    bool SendDirectCmd(std::string_view Cmd, std::string_view RespTime);

    // Wraps a command body into a frame and queues it with the waiting time RespTime ("0":
    // optCmdResponseTime1). A body refused by its builder or by the frame builder (a byte outside
    // 0x20-0x7E) queues nothing and is logged under "SendHandleCommandError" with the reason.
    // Every frame the program builds itself goes through here; SendDirectCmd takes whole frames
    // as typed by the engineer.
    // A frame of a web request belongs to the request's run: it goes out only to the run's handle.
    bool SendHandleCommand(std::string_view body, std::string_view RespTime = "0",
                           const FrameRunPtr& run = {});
    bool SendHandleCommand(const CommandBody& body, std::string_view RespTime = "0",
                           const FrameRunPtr& run = {});
    // A sequence that only makes sense whole (writes with their read-backs): every body is built
    // first, and one refusal queues none of them (logged as above).
    bool SendHandleCommands(const std::vector<CommandBody>& bodies, std::string_view RespTime = "0",
                            const FrameRunPtr& run = {});

    // The list itself.
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    const std::deque<std::string>& items() const { return items_; }
    const std::string* head() const { return items_.empty() ? nullptr : &items_.front(); }
    std::optional<std::string> takeHead();
    // The run of the head item; null for a frame of no web request.
    const FrameRunPtr& headRun() const;
    // Appends an item as it stands (the link timer queues the heartbeat this way).
    void append(std::string item, const FrameRunPtr& run = {});
    // Puts an item taken off back in front (a frame that must wait for a check of the handle).
    void prepend(std::string item, const FrameRunPtr& run);
    // Empties the queue whole (ClearUtilityData): every frame not yet sent is dropped, and the
    // runs they belong to are withdrawn.
    void clear(const std::string& reason = "the command queue was emptied");
    // Takes the frames of one run off the queue and withdraws the run.
    void withdraw(const FrameRunPtr& run, const std::string& reason);
    // Withdraws every run meant for a handle other than handleId (empty: no handle).
    void withdrawRunsNotFor(const std::string& handleId);

    EmulationRing& emulationRing() { return ring_; }
    const EmulationRing& emulationRing() const { return ring_; }

    // Called after every change of the list, so a window can show it.
    void setChangedListener(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    bool queueCmd(std::string_view Cmd, std::string_view RespTime, const FrameRunPtr& run);
    void QueueEmuCommand(std::string cmd, const FrameRunPtr& run);
    void notifyChanged();

    std::deque<std::string> items_;
    std::deque<FrameRunPtr> runs_; // beside items_, the run of each item
    EmulationRing ring_;
    std::function<void()> changed_;
};

} // namespace lokmar
