#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>

namespace lokmar {

// Rows a loop could not handle (a move the database refused), remembered by key for a while so
// that every later round passes them over without trying and logging them again, and the rows
// behind them make progress. After `retryAfter` a row is tried once more.
class PassedOverRows {
public:
    using Clock = std::chrono::steady_clock;
    explicit PassedOverRows(Clock::duration retryAfter) : retryAfter_(retryAfter) {}

    // True when key was not remembered yet (the caller logs it then).
    bool remember(const std::string& key, Clock::time_point now = Clock::now()) {
        return rows_.insert_or_assign(key, now).second;
    }
    void forgetExpired(Clock::time_point now = Clock::now()) {
        std::erase_if(rows_, [&](const auto& row) { return now - row.second >= retryAfter_; });
    }
    bool empty() const { return rows_.empty(); }
    std::set<std::string> keys() const {
        std::set<std::string> keys;
        for (const auto& [key, since] : rows_) {
            keys.insert(key);
        }
        return keys;
    }

    // The keys as a PostgreSQL array literal ("{"k1","k2"}"), for "<> ALL($n::text[])". Keys are
    // hexadecimal digits (an empty key included), which need no escape inside the quotes.
    std::string arrayLiteral() const {
        std::string literal = "{";
        for (const auto& [key, since] : rows_) {
            literal += (literal.size() > 1 ? ",\"" : "\"") + key + "\"";
        }
        return literal + "}";
    }

private:
    Clock::duration retryAfter_;
    std::map<std::string, Clock::time_point> rows_;
};

} // namespace lokmar
