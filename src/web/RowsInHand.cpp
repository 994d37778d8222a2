/*
 * Keeps for each row id the latest write owed, stamped with a version from one shared counter.
 * Taking up, marking and answering all pass through row(), which renews the version; due() hands
 * out copies carrying it, and written() compares it before erasing. A failure leaves what is due
 * unchanged, so the next due() lists it again.
 */
#include "web/RowsInHand.h"

#include <utility>

namespace lokmar {

RowsInHand::Row& RowsInHand::row(const std::string& id, Clock::time_point now) {
    const auto [found, added] = rows_.try_emplace(id);
    if (added) {
        // Set only for a new row, so later calls do not postpone giveUpExpired().
        found->second.since = now;
    }
    // If a mark goes out as version 2 and an answer then makes it 3, written() with 2 keeps the
    // row.
    found->second.version = ++nextVersion_;
    return found->second;
}

void RowsInHand::take(const std::string& id, Clock::time_point now) {
    row(id, now);
}

void RowsInHand::markPending(const std::string& id, Clock::time_point now) {
    Row& taken = row(id, now);
    if (taken.due != Due::Answer) {
        taken.due = Due::Mark;
    }
}

void RowsInHand::answer(const std::string& id, const std::string& response, Clock::time_point now) {
    Row& taken = row(id, now);
    taken.due = Due::Answer;
    taken.answer = response;
}

std::set<std::string> RowsInHand::ids() const {
    std::set<std::string> ids;
    for (const auto& [id, row] : rows_) {
        ids.insert(id);
    }
    return ids;
}

std::vector<RowsInHand::Write> RowsInHand::due() const {
    std::vector<Write> writes;
    for (const auto& [id, row] : rows_) {
        if (row.due == Due::Mark) {
            writes.push_back({id, std::nullopt, row.version});
        } else if (row.due == Due::Answer) {
            writes.push_back({id, row.answer, row.version});
        }
    }
    return writes;
}

void RowsInHand::written(const Write& write) {
    const auto found = rows_.find(write.id);
    if (found != rows_.end() && found->second.version == write.version) {
        rows_.erase(found);
    }
}

bool RowsInHand::failed(const Write& write) {
    const auto found = rows_.find(write.id);
    if (found == rows_.end()) {
        return false;
    }
    return !std::exchange(found->second.failedBefore, true);
}

std::vector<std::string> RowsInHand::giveUpExpired(Clock::time_point now) {
    std::vector<std::string> dropped;
    std::erase_if(rows_, [&](const auto& entry) {
        // An age of exactly giveUpAfter_ already drops the row, even with an answer due.
        if (now - entry.second.since < giveUpAfter_) {
            return false;
        }
        dropped.push_back(entry.first);
        return true;
    });
    return dropped;
}

} // namespace lokmar
