/*
 * Keeps the newest answer per row id under a version number, which due() copies out and written()
 * compares before erasing.
 */
#include "web/AnswersDue.h"

#include <utility>

namespace lokmar {

void AnswersDue::add(const std::string& id, const std::string& response) {
    Row& row = rows_[id];
    row.answer = response;
    // If versions 1 and 2 go to the same id, written() for 1 leaves 2 due.
    row.version = ++nextVersion_;
}

std::vector<AnswersDue::Write> AnswersDue::due() const {
    std::vector<Write> writes;
    for (const auto& [id, row] : rows_) {
        writes.push_back({id, row.answer, row.version});
    }
    return writes;
}

void AnswersDue::written(const Write& write) {
    const auto found = rows_.find(write.id);
    if (found != rows_.end() && found->second.version == write.version) {
        rows_.erase(found);
    }
}

bool AnswersDue::failed(const Write& write) {
    const auto found = rows_.find(write.id);
    if (found == rows_.end()) {
        return false;
    }
    // add() leaves this flag set, so a replacement answer's failure returns false too.
    return !std::exchange(found->second.failedBefore, true);
}

} // namespace lokmar
