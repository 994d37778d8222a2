#include "link/engine/ReceiveSplitter.h"

namespace lokmar {

std::vector<std::string> ReceiveSplitter::take(std::string_view bytes) {
    std::string text = rest_.value_or(std::string());
    text.append(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos || end == start) {
            break;
        }
        lines.emplace_back(text, start, end + 2 - start);
        start = end + 2;
    }
    if (start < text.size()) {
        rest_ = text.substr(start);
    } else {
        rest_.reset();
    }
    return lines;
}

} // namespace lokmar
