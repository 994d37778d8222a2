#include "link/fieldengine/WebReads.h"

#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"

namespace lokmar {
namespace {
constexpr std::int16_t Answered = 6;
constexpr std::int16_t JobAccepted = 1;
constexpr std::int16_t JobFinished = 6;
} // namespace

WebReads::WebReads(WebRequestJobs& jobs, const AppSettings& settings, CommandQueue& queue,
                   std::function<void()> enableSetHandleJobTimer)
    : jobs_(jobs), settings_(settings), queue_(queue),
      enableSetHandleJobTimer_(std::move(enableSetHandleJobTimer)) {}

void WebReads::ReadOrAnswer(int mode, const std::string& body, std::int16_t& flag) {
    if (mode == 1) {
        queue_.SendHandleCommand(body, settings_.optCmdResponseTime2);
    } else {
        flag = Answered;
    }
}

void WebReads::ReadPresentedCard(int mode) {
    ReadOrAnswer(mode, CmdReadLastCard(), jobs_.Proc_getPresentedCardFlag);
}

void WebReads::ReadSensorMode(int mode) {
    ReadOrAnswer(mode, CmdReadSensorMode(), jobs_.Proc_getSensorModeFlag);
}

bool WebReads::RequestSetHandle(int mode, const WebRequestInHand& request) {
    if (mode != 1) {
        jobs_.Proc_setHandleFlag = JobFinished;
        return true;
    }
    if (jobs_.Proc_setHandleFlag != 0) {
        return false;
    }
    jobs_.Proc_setHandleFlag = JobAccepted;
    jobs_.Proc_setHandleRequest = request;
    if (enableSetHandleJobTimer_) {
        enableSetHandleJobTimer_();
    }
    return true;
}

} // namespace lokmar
