#pragma once

// The user of an end-to-end test, inside the real program (tests/e2e/robot): the environment
// entries that load the robot with its steps, for RoadFolder::start. The robot logs each step it
// has carried out to robot.log of the program folder.
#include "RoadFolder.h"

namespace lokmar::road {

inline std::vector<std::string> RobotEnvironment(const RoadFolder& folder,
                                                 const std::string& steps) {
    const fs::path plugins = fs::path(LOKMAR_PROGRAM_DIR).parent_path() / "tests/plugins";
    return {"QT_PLUGIN_PATH=" + plugins.string(),
            "QT_QPA_GENERIC_PLUGINS=lokmarrobot:LokmarUtilities|" + steps,
            "LOKMAR_ROBOT_LOG=" + folder.file("robot.log")};
}

} // namespace lokmar::road
