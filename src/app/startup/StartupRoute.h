#pragma once

#include <functional>

namespace lokmar {

// Where the start-up goes once the settings are loaded.
enum class StartupRoute {
    MainWindow,    // launch the main window
    SetupPage,     // manager, first start: the start-up form stays open as the setup page
    TablesMissing, // manager, the table check failed: message 2, then the setup page
};

struct StartupDecision {
    StartupRoute route = StartupRoute::MainWindow;
    int captionMessage = 0;    // AppMsg index of the start-up form's caption
    int optFirstTimeStart = 0; // value to hold in memory (the file is never written here)
};

// The identity decision. The table check runs only for a manager that is not on its first
// start.
StartupDecision DecideStartupRoute(int optLiteModeNoDB, int optFirstTimeStart,
                                   const std::function<bool()>& requiredTablesExist);

} // namespace lokmar
