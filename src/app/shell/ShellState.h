#pragma once

#include "link/engine/LinkSettings.h"
#include "link/engine/ProgramLinkLog.h"
#include "link/engine/ProgramWords.h"

namespace lokmar {

// The program-wide words the shell owns and hands to the link, the discovery and the forms.
struct ShellState {
    LinkWords words;
    LinkSettings link;             // taken from the settings once they are loaded
    ProgramLinkLog log;            // the link's entries in the hourly debug logs
    bool RestartRequested = false; // set by the housekeeping timer on a restart request
    bool ShutdownStarted = false;  // ShutDwonApplication acts once per run
};

ShellState& shellState();

} // namespace lokmar
