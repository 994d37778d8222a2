/*
 * Takes the first case that matches; the table check is called last, so lite mode and a first
 * start never wait for it.
 */
#include "app/startup/StartupRoute.h"

namespace lokmar {

StartupDecision DecideStartupRoute(int optLiteModeNoDB, int optFirstTimeStart,
                                   const std::function<bool()>& requiredTablesExist) {
    if (optLiteModeNoDB == 1)
        return {StartupRoute::MainWindow, 0, 0};
    if (optFirstTimeStart == 1)
        return {StartupRoute::SetupPage, 1, 1};
    if (!requiredTablesExist())
        return {StartupRoute::TablesMissing, 3, 1};
    return {StartupRoute::MainWindow, 0, 0};
}

} // namespace lokmar
