#pragma once

#include "link/protocol/FrameText.h"

#include <string>
#include <vector>

namespace lokmar {

// Which of the two waiting-time settings a queued frame carries: optCmdResponseTime1 for field
// and card-slot commands, optCmdResponseTime2 for the status reads of a whole-handle read.
enum class WaitTime { T1, T2 };

// One command body in byte-text ("7101" + "00", ...) to be wrapped into a CommandFrame and queued.
struct FrameRow {
    std::string body;
    WaitTime wait = WaitTime::T1;

    bool operator==(const FrameRow&) const = default;
};

using FrameRows = std::vector<FrameRow>;

// A command sequence as it is built: the rows in queue order and the first body a builder
// refused. After a refusal nothing more is added, so the rows are exactly those before it.
class RowSequence {
public:
    void Add(const CommandBody& body, WaitTime wait = WaitTime::T1);
    void Add(std::string body, WaitTime wait = WaitTime::T1);

    bool Refused() const { return !refusal_.empty(); }
    const std::string& Refusal() const { return refusal_; }
    const FrameRows& Rows() const { return rows_; }
    FrameRows TakeRows() { return std::move(rows_); }

private:
    FrameRows rows_;
    std::string refusal_;
};

// What an engineering command decided: the frames to queue and, when it refused or has
// something to say, the text of an OK message box. A command that refuses queues nothing.
struct CommandOutcome {
    FrameRows rows;
    std::string message;
};

// The outcome of a sequence: its rows, or nothing and the refusal as the message.
CommandOutcome OutcomeOf(RowSequence sequence);
CommandOutcome Refusal(std::string message);

// The bodies of one command sequence as plain strings, for logs and tests.
std::vector<std::string> Bodies(const FrameRows& rows);

} // namespace lokmar
