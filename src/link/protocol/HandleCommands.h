#pragma once

#include "link/protocol/FrameText.h"

#include <string>
#include <string_view>

namespace lokmar {

// Builders of the handle's command bodies (head + parameters). Wrap a body with
// WrapCommandFrame (or queue it with CommandQueue::SendHandleCommand). Every value a builder takes
// is data (see SafeFrameValue); builders that take a value or a number return a CommandBody that
// may be refused.

// Fields 00-0B.
CommandBody CmdReadField(int field);                          // "7101" + NN
CommandBody CmdWriteField(int field, std::string_view value); // "6109" + NN + pad16(value)

// Card slots 0-54 ("FFFFFFFF" empties a slot).
CommandBody CmdReadCardSlot(int slot);                         // "5101" + SS
CommandBody CmdWriteCardSlot(int slot, std::string_view card); // "4105" + SS + 8 characters

std::string CmdReadSensorMode();                                 // "1500"
CommandBody CmdWriteSensorMode(std::string_view sensorType);     // "1301" + "00"/"01"
std::string CmdReadLastCard();                                   // "8100"
std::string CmdReadSensorDetection();                            // "1900"
CommandBody CmdWriteSensorDetection(std::string_view detection); // "1701" + "00"/"01"
CommandBody CmdWriteMotorParameter(std::string_view parameter);  // "1104" + 8 hex digits
std::string CmdReadAdminMode();                                  // "1B00"
CommandBody CmdWriteAdminMode(std::string_view mode, std::string_view timeout); // "1A02" + ..
CommandBody CmdWriteAdminModeRaw(std::string_view adminModeAsRead);             // "1A01" + ..
CommandBody CmdSetClock(std::string_view yymmddhhnnss);                         // "1C06" + ..
std::string CmdClockFollowUp();      // "1D00", sent right after CmdSetClock
std::string CmdHandleFactoryReset(); // "9200"

// The heartbeat, the read of field 00, and the probe written during the port search: the same
// eleven bytes 11 02 37 31 30 31 30 30 03 0D 0A.
inline constexpr std::string_view LoopCmd = "<11><02>710100<03><0D><0A>";
inline constexpr std::string_view ProbeFrame = LoopCmd;

} // namespace lokmar
