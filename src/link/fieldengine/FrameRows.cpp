/*
 * Collects command bodies into rows and turns the result into an outcome. The first bad body
 * latches its error, later additions are ignored, and OutcomeOf then drops the rows already
 * collected, so a refused command queues nothing.
 */
#include "link/fieldengine/FrameRows.h"

namespace lokmar {

void RowSequence::Add(const CommandBody& body, WaitTime wait) {
    if (Refused()) {
        return;
    }
    if (!body.ok()) {
        refusal_ = body.error;
        return;
    }
    rows_.push_back({body.text, wait});
}

void RowSequence::Add(std::string body, WaitTime wait) {
    Add(CommandBody::Built(std::move(body)), wait);
}

CommandOutcome OutcomeOf(RowSequence sequence) {
    if (sequence.Refused()) {
        return Refusal(sequence.Refusal());
    }
    return {sequence.TakeRows(), {}};
}

CommandOutcome Refusal(std::string message) {
    return {{}, std::move(message)};
}

std::vector<std::string> Bodies(const FrameRows& rows) {
    std::vector<std::string> bodies;
    bodies.reserve(rows.size());
    for (const auto& row : rows) {
        bodies.push_back(row.body);
    }
    return bodies;
}

} // namespace lokmar
