#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lokmar {

// The request rows this instance has taken up and what it still has to write into them. A row
// is served once: from the moment it is taken up until its last write has run it is not offered
// again, whatever the database did to the write meanwhile (a lock held by the web application,
// a statement cancelled, a server gone). A write that fails stays due and runs again on the next
// turn; an answer replaces a mark that has not run yet, and a mark never follows the answer.
class RowsInHand {
public:
    using Clock = std::chrono::steady_clock;

    // A row still in hand after giveUpAfter is dropped (its row has long been archived as stale).
    explicit RowsInHand(Clock::duration giveUpAfter) : giveUpAfter_(giveUpAfter) {}

    // Taken up with nothing to write yet (its outcome is being worked out elsewhere).
    void take(const std::string& id, Clock::time_point now);
    // Accepted: stage "server_pending", unless its answer is already due.
    void markPending(const std::string& id, Clock::time_point now);
    // The row's answer; it replaces whatever was due.
    void answer(const std::string& id, const std::string& response, Clock::time_point now);

    bool holds(const std::string& id) const { return rows_.count(id) != 0; }
    std::set<std::string> ids() const;
    bool empty() const { return rows_.empty(); }

    // One write due: the answer, or the mark when there is none.
    struct Write {
        std::string id;
        std::optional<std::string> answer;
        unsigned version = 0;
    };
    std::vector<Write> due() const;
    // The write ran: the row leaves, unless a later write came meanwhile.
    void written(const Write& write);
    // The write failed and stays due; true on the row's first failure (worth a log line).
    bool failed(const Write& write);
    // Drops the rows held longer than the give-up time; their ids.
    std::vector<std::string> giveUpExpired(Clock::time_point now);

private:
    enum class Due { Nothing, Mark, Answer };
    struct Row {
        Clock::time_point since;
        Due due = Due::Nothing;
        std::string answer;
        unsigned version = 0;
        bool failedBefore = false;
    };
    Row& row(const std::string& id, Clock::time_point now);

    Clock::duration giveUpAfter_;
    std::map<std::string, Row> rows_;
    unsigned nextVersion_ = 0;
};

} // namespace lokmar
