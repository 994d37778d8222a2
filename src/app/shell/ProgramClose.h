#pragma once

namespace lokmar {

// A termination request from outside (SIGTERM, SIGINT: a logout, kill, a service manager). The
// manager ends as its close does without the question (its web server is stopped, the starter
// takes over); the utility closes the way its main window closes when the system closes it.
// Every form runs its unload handlers. Before the main window exists, every form is unloaded;
// while it loads, the request waits for the load to end.
void CloseProgramOnRequest();

// The status the program ends with once its forms are gone: 0 unless the start-up refused to
// go on. main returns it.
int ProgramExitStatus();
void SetProgramExitStatus(int status);

// Setting.ini is missing, unreadable or no settings file.
inline constexpr int kExitSettingsUnusable = 2;

} // namespace lokmar
