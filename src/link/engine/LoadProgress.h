#pragma once

#include "link/engine/LinkSettings.h"
#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"

#include <string>

namespace lokmar {

class CommandQueue;

// The load progress of a running write sequence or full poll, and the re-poll of missing
// handle data after each heartbeat.
class LoadProgress {
public:
    LoadProgress(LinkWords& words, const LinkSettings& settings, MainWindowControls& mainWindow,
                 TraySink* tray);

    // Counts one reply (bFinal false) or shows the end of the sequence (bFinal true).
    void UpdateLoadProgress(bool bFinal);

    // Queues a read for every value of the handle image that is still empty. A run that
    // queues card reads always ends with the read of slot 54, which closes the sequence.
    void CheckHandleDataPolled(CommandQueue& queue);

private:
    void count(int& replies, int commands, std::string& progressText);
    void show(const std::string& percentage);

    LinkWords& words_;
    const LinkSettings& settings_;
    MainWindowControls& mainWindow_;
    TraySink* tray_;
};

// The percentage of `replies` out of `commands`, truncated and clamped to 0..100.
int ProgressPercentage(int replies, int commands);

} // namespace lokmar
