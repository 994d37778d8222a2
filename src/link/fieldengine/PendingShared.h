#pragma once
// Stand-in for the link engine's shared records until its branch lands; replaced on merge.

#include <array>
#include <string>

namespace lokmar {

struct HandleBuffer {
    std::array<std::string, 12> HandleField;
    std::array<std::string, 56> CardSlot;
    std::string SensorMode;
    std::string LastPresentedCard;
    std::string SensorDetection;
    std::string AdminMode;
};

struct WebRequestJobs {
    int Proc_getPresentedCardFlag = 0;
    int Proc_getSensorModeFlag = 0;
    int Proc_setHandleFlag = 0;
    std::string Proc_setHandleRequest;
    int Proc_setBackupFlag = 0;
};

} // namespace lokmar
