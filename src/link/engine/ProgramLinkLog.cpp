/*
 * Passes the link's errors to the error trap and its received lines to the I/O log, both under one
 * module name.
 */
#include "link/engine/ProgramLinkLog.h"

#include "core/DebugLog.h"
#include "core/ErrorTrap.h"

namespace lokmar {

namespace {
constexpr const char* kModule = "FormCommunication";
}

void ProgramLinkLog::error(const std::string& tag, const std::string& message) {
    TrapError(kModule, tag, message);
}

void ProgramLinkLog::ioLine(const std::string& pureLine) {
    LogCounters& counters = logCounters();
    // Raised before the write, so the line carries the new number.
    ++counters.IoLogCounter;
    IoLogWriter(counters.IoLogCounter, kModule, "DoCommReturn", pureLine, 0);
}

} // namespace lokmar
