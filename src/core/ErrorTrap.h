#pragma once

// The program's error convention, in one place: a procedure that traps its own errors reports
// them through TrapError and carries on; nothing is raised again.

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lokmar {

// When optEnableLog_Process = 1: adds one to ErrorLogCounter and writes the entry
// (counter, module, tag, message, code 9999) to the hour's error log. Otherwise does nothing.
// tag is the procedure's name followed by "Error" ("DoAnalysisError"), or the special text a
// procedure logs under ("MSComm1_OnComm").
void TrapError(std::string_view module, std::string_view tag, std::string_view message);

// While it lives, what its thread traps goes to the sink instead of the log. The log has one
// writer, the window's thread: work done on another thread collects its entries this way and
// hands them over to be trapped there.
class TrapsCollected {
public:
    using Sink = std::function<void(std::string_view module, std::string_view tag,
                                    std::string_view message)>;
    explicit TrapsCollected(Sink sink);
    ~TrapsCollected();
    TrapsCollected(const TrapsCollected&) = delete;
    TrapsCollected& operator=(const TrapsCollected&) = delete;

private:
    Sink sink_;
    TrapsCollected* outer_;
    friend void TrapError(std::string_view, std::string_view, std::string_view);
};

// Inside a catch block: traps the exception in flight under module and procedure + "Error",
// with the exception's description as the message.
void TrapCurrentException(std::string_view module, std::string_view procedure);

// Runs body() and returns its result. An exception escaping body is trapped under
// module and procedure + "Error" with its description, and fallback is returned instead.
template <class Result, class Body>
Result RunTrapped(std::string_view module, std::string_view procedure, Result fallback,
                  Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        TrapCurrentException(module, procedure);
    }
    return fallback;
}

// The same for a procedure without a result.
template <class Body>
void RunTrapped(std::string_view module, std::string_view procedure, Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        TrapCurrentException(module, procedure);
    }
}

} // namespace lokmar
