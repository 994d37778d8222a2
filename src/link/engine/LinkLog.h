#pragma once

#include <string>

namespace lokmar {

// Where the link engine reports trapped errors and received lines. The program's
// implementation writes the hourly debug logs by the error convention; tests record.
class LinkLog {
public:
    virtual ~LinkLog() = default;
    // A trapped error of procedure `tag` ("DoAnalysisError") of the main window.
    virtual void error(const std::string& tag, const std::string& message) = 0;
    // A received line, in pure byte-text, for the serial I/O log.
    virtual void ioLine(const std::string& pureLine) = 0;
};

} // namespace lokmar
