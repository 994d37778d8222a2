#pragma once

#include "core/AppSettings.h"
#include "link/engine/ProgramWords.h"
#include "link/queue/CommandQueue.h"

#include <functional>
#include <string>

namespace lokmar {

// The handle reads behind the web requests getPresentedCard and getSensorMode, and the
// acceptance of a setHandle request as the one job in hand.
class WebReads {
public:
    WebReads(WebRequestJobs& jobs, const AppSettings& settings, CommandQueue& queue,
             std::function<void()> enableSetHandleJobTimer);

    // Mode 1 queues the read for the handle the request was checked against; any other mode
    // marks the request answered (flag 6).
    void ReadPresentedCard(int mode, const std::string& checkedHandleId = {});
    void ReadSensorMode(int mode, const std::string& checkedHandleId = {});

    // Mode 1 accepts the request only while no job is in hand; any other mode finishes the job.
    bool RequestSetHandle(int mode, const WebRequestInHand& request);

private:
    void ReadOrAnswer(int mode, const std::string& body, const std::string& checkedHandleId,
                      WebJobState& flag, FrameRunPtr& run);

    WebRequestJobs& jobs_;
    const AppSettings& settings_;
    CommandQueue& queue_;
    std::function<void()> enableSetHandleJobTimer_;
};

} // namespace lokmar
