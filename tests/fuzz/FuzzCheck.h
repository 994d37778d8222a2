#pragma once

// Invariant checks of the fuzz targets: a broken invariant prints what broke and aborts, so the
// fuzzer keeps the input that shows it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__,            \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace lokmar::fuzz {

inline std::string_view asText(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Reads the fuzz input piece by piece: a number, then a text of a length it names.
class InputReader {
public:
    InputReader(const unsigned char* data, std::size_t size) : rest_(asText(data, size)) {}
    bool empty() const { return rest_.empty(); }
    unsigned char byte() {
        if (rest_.empty())
            return 0;
        const unsigned char b = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::string_view text(std::size_t maxLength) {
        const std::size_t length = std::min<std::size_t>(byte() % (maxLength + 1), rest_.size());
        const std::string_view piece = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return piece;
    }
    std::string_view remaining() {
        const std::string_view all = rest_;
        rest_ = {};
        return all;
    }

private:
    std::string_view rest_;
};

} // namespace lokmar::fuzz
