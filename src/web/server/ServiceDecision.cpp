/*
 * Starts a server that is not running, leaves a healthy one with unchanged files alone, and
 * restarts one whose status is not "OK" or whose configuration changed.
 */
#include "web/server/ServiceDecision.h"

namespace lokmar {

ServiceAction DecideServiceAction(const std::string& servicePath, bool started,
                                  const std::string& status, bool configurationChanged) {
    if (servicePath.empty() || !started)
        return ServiceAction::Start;
    if (status == "OK" && !configurationChanged)
        return ServiceAction::None;
    return ServiceAction::StopThenStart;
}

} // namespace lokmar
