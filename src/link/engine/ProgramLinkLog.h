#pragma once

#include "link/engine/LinkLog.h"

namespace lokmar {

// The link's log entries in the program's hourly debug logs, under the main window's name.
class ProgramLinkLog final : public LinkLog {
public:
    void error(const std::string& tag, const std::string& message) override;
    void ioLine(const std::string& pureLine) override;
};

} // namespace lokmar
