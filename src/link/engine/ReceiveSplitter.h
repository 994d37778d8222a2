#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokmar {

// The framing layer of the link: cuts received bytes into reply lines. A line begins at STX DC1
// and ends at the next CR LF; whatever comes before a line's start (noise, a bare CR LF, the
// remains of a broken line) is dropped and kept aside for the log, so a reply behind such bytes
// is still read. The beginning of a reply whose line end has not come yet is held (RxRest) until
// later reads complete it; bytes that cannot begin a reply are never held.
class ReceiveSplitter {
public:
    // The complete reply lines of the held text followed by `bytes`, in order, CR LF included.
    std::vector<std::string> take(std::string_view bytes);

    // Forgets a held partial line ("N/A").
    void drop() { rest_.reset(); }
    bool holding() const { return rest_.has_value(); }
    const std::optional<std::string>& RxRest() const { return rest_; }

    // The bytes the last take() dropped because they begin no reply; empty when none.
    const std::string& dropped() const { return dropped_; }

private:
    std::optional<std::string> rest_;
    std::string dropped_;
};

} // namespace lokmar
