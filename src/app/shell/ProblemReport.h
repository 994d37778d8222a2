#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// A problem the user must learn about. It goes to the error log (when that is on) and always to
// standard error: the error log is off by default, and a folder that cannot be written holds no
// log at all.
void LogProblem(std::string_view module, std::string_view tag, const std::string& text);

// Only the standard-error half, for a problem that a lower layer has already written to the log.
void TellOnStandardError(const std::string& text);

// The same, and shown in a message box with only an OK button.
void ReportProblem(std::string_view module, std::string_view tag, const std::string& text);

} // namespace lokmar
