#include "link/engine/ReceiveSplitter.h"

namespace lokmar {

namespace {

constexpr std::string_view kReplyStart = "\x02\x11";
constexpr std::string_view kLineEnd = "\r\n";

// Where the text from `from` may still begin a reply: the last STX DC1 before `end`, or a lone STX
// as the last byte (its DC1 may come with the next read); npos when nothing can.
std::size_t replyStartBefore(std::string_view text, std::size_t from, std::size_t end) {
    const std::string_view window = text.substr(from, end - from);
    const std::size_t start = window.rfind(kReplyStart);
    if (start != std::string_view::npos) {
        return from + start;
    }
    if (end == text.size() && !window.empty() && window.back() == kReplyStart[0]) {
        return end - 1;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<std::string> ReceiveSplitter::take(std::string_view bytes) {
    std::string text = rest_.value_or(std::string());
    text.append(bytes);
    rest_.reset();
    dropped_.clear();
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lineEnd = text.find(kLineEnd, pos);
        const std::size_t end = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
        // A line starts at the last reply start before its end: an earlier start belongs to a
        // line broken off by noise or lost bytes.
        const std::size_t start =
            replyStartBefore(text, pos, lineEnd == std::string::npos ? text.size() : lineEnd);
        if (start == std::string::npos) {
            dropped_.append(text, pos, end - pos);
        } else {
            dropped_.append(text, pos, start - pos);
            if (lineEnd == std::string::npos) {
                rest_ = text.substr(start);
            } else {
                lines.emplace_back(text, start, end - start);
            }
        }
        pos = end;
    }
    return lines;
}

} // namespace lokmar
