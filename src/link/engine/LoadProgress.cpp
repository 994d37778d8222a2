/*
 * Turns reply counts into the percentage caption on the main window, and finds out which values of
 * the handle image still have to be read. The counters and flags live in the shared LinkWords:
 * this code raises the reply counts, while the command counts and the in-progress flags are only
 * read here. Counting and the final display both end in show(), which writes the labels and, if
 * wanted, the balloon.
 */
#include "link/engine/LoadProgress.h"

#include "link/engine/Text.h"
#include "link/protocol/FrameText.h"
#include "link/protocol/HandleCommands.h"
#include "link/queue/CommandQueue.h"

#include <algorithm>

namespace lokmar {

namespace {

// Fields whose emptiness is worth asking again; name, zone and rack may be legitimately empty.
constexpr int kRepolledFields[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x08, 0x09, 0x0A};

} // namespace

// Without commands there is nothing to divide by, so one reply already means 100 and none means 0.
// Otherwise 1 of 3 gives 33, and 70 of 64 gives 109, clamped to 100.
int ProgressPercentage(int replies, int commands) {
    if (commands <= 0) {
        return replies > 0 ? 100 : 0;
    }
    const double ratio = static_cast<double>(replies) / commands;
    return std::clamp(static_cast<int>(ratio * 100), 0, 100);
}

LoadProgress::LoadProgress(LinkWords& words, const LinkSettings& settings,
                           MainWindowControls& mainWindow, TraySink* tray)
    : words_(words), settings_(settings), mainWindow_(mainWindow), tray_(tray) {}

// A write sequence takes precedence when both flags are 1, so one reply is never counted twice.
// With neither flag set, a non-final call changes nothing.
void LoadProgress::UpdateLoadProgress(bool bFinal) {
    LoadProgressWords& progress = words_.progress;
    if (bFinal) {
        // The end of a poll also shows the write sequence's text, as the status line always has.
        progress.ApplyProgressText = "100";
        show(progress.ApplyProgressText);
    } else if (progress.ApplyInProgress == 1) {
        count(progress.ApplyReplyCount, progress.ApplyCmdCount, progress.ApplyProgressText);
    } else if (progress.PollInProgress == 1) {
        count(progress.PollReplyCount, progress.PollCmdCount, progress.PollProgressText);
    }
}

// Raises the count before the percentage is taken, so the last expected reply reads 100: the 4th
// of 8 gives 50, the 8th gives 100. Both references point into the shared words, which keep the
// result.
void LoadProgress::count(int& replies, int commands, std::string& progressText) {
    mainWindow_.setForeColor("labUtility(5)", ForeColor::Black);
    ++replies;
    progressText = std::to_string(ProgressPercentage(replies, commands));
    show(progressText);
}

void LoadProgress::show(const std::string& percentage) {
    std::string caption = linktext::replaceAll(settings_.msgLoadProgress, "[LM71LMRF(0)]",
                                               linktext::trimBlanks(words_.handle.HandleField[0]));
    caption = linktext::replaceAll(std::move(caption), "[ProgressPercentage]", percentage);
    mainWindow_.setText("labUtility(5)", caption);
    mainWindow_.setText("labNotics", caption);
    if (tray_ != nullptr && settings_.balloonsShown()) {
        tray_->ShowBalloonTip(caption, "", 1, settings_.optSysIconTipsTimeOut);
    }
}

void LoadProgress::CheckHandleDataPolled(CommandQueue& queue) {
    const HandleBuffer& image = words_.handle;
    const std::string& fieldWait = settings_.optCmdResponseTime1;
    const std::string& singleWait = settings_.optCmdResponseTime2;
    auto send = [&queue](const std::string& body, const std::string& wait) {
        queue.SendHandleCommand(body, wait);
    };
    // A command that could not be built is left out; the remaining reads are still queued.
    auto sendBuilt = [&send](const CommandBody& body, const std::string& wait) {
        if (body.ok()) {
            send(body.text, wait);
        }
    };

    for (int field : kRepolledFields) {
        if (image.HandleField[field].empty()) {
            sendBuilt(CmdReadField(field), fieldWait);
        }
    }
    const struct {
        const std::string& value;
        std::string body;
    } singles[] = {{image.SensorMode, CmdReadSensorMode()},
                   {image.LastPresentedCard, CmdReadLastCard()},
                   {image.SensorDetection, CmdReadSensorDetection()},
                   {image.AdminMode, CmdReadAdminMode()}};
    for (const auto& single : singles) {
        if (single.value.empty()) {
            send(single.body, singleWait);
        }
    }

    const int lastSlot = std::min(settings_.MaxCardAddress, kLastAddressableSlot);
    int lastQueuedSlot = -1;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        if (image.CardSlot[slot].empty()) {
            sendBuilt(CmdReadCardSlot(slot), fieldWait);
            lastQueuedSlot = slot;
        }
    }
    // Empty slots 3 and 7 queue 3, 7 and then the closing slot. If the closing slot was itself the
    // last one queued, it is not asked twice; if no slot was empty, no closing read is sent.
    if (lastQueuedSlot >= 0 && lastQueuedSlot != kBatchEndSlot) {
        sendBuilt(CmdReadCardSlot(kBatchEndSlot), fieldWait);
    }
}

} // namespace lokmar
