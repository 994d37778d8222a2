#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokmar {

// Cuts received bytes into lines that end CR LF and holds the text after the last complete line
// (RxRest) until later reads complete it. A held text that begins with CR LF completes no line.
class ReceiveSplitter {
public:
    // The complete lines of the held text followed by `bytes`, in order, CR LF included.
    std::vector<std::string> take(std::string_view bytes);

    // Forgets a held partial line ("N/A").
    void drop() { rest_.reset(); }
    bool holding() const { return rest_.has_value(); }
    const std::optional<std::string>& RxRest() const { return rest_; }

private:
    std::optional<std::string> rest_;
};

} // namespace lokmar
