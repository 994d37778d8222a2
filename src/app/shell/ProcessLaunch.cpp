/*
 * Reduces a detached start to a bool and leaves the reason for a failure in the error log.
 */
#include "app/shell/ProcessLaunch.h"

#include "core/ErrorTrap.h"
#include "platform/DetachedProcess.h"

#include <cstring>

namespace lokmar {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    const DetachedStart started = StartDetachedProcess(program, arguments);
    if (!started.started()) {
        // strerror reads the error as an errno number: ENOENT gives "No such file or directory".
        TrapError("FormCommunication", "StartDetachedError",
                  program + ": " + std::strerror(started.error));
        return false;
    }
    return true;
}

} // namespace lokmar
