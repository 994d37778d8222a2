#pragma once

#include "core/AppSettings.h"
#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/FieldEngine.h"
#include "link/queue/CommandQueue.h"
#include "web/mirror/HandleMirrorStore.h"

#include <functional>
#include <string>
#include <vector>

namespace lokmar {

// What the discovery keeps from one tick to the next.
struct DiscoveryMemory {
    // A lost handle whose check could not reach the database: the connected-handle table
    // still names it. The check is made for "no handle" once the database answers, even if
    // the handle's ID has come back meanwhile, so the handle is then read again in full.
    bool lossUnchecked = false;
};

// What the discovery works with besides the shared words and the settings.
struct HandleDiscoveryParts {
    MainWindowControls& mainWindow; // the panel, labNotics, labUtility(5), cmdUtilityApply
    FieldEngineHost& bufferView;    // its lists and its synchronisation timer
    CommandQueue& queue;            // List2
    ConnectedHandleCheck* store;    // the manager identity's database; null in the utility identity
    // A trapped error of procedure tag ("PollHandleNowError") of FormCheckHandle.
    std::function<void(const std::string& tag, const std::string& message)> logError;
    DiscoveryMemory* memory = nullptr; // the program's, kept across ticks
};

// Handle discovery and the full poll (Timer1 of FormCheckHandle): decides what the link's
// report of a lost, replaced or newly answering handle means, clears the image and the panel,
// or reads the new handle completely.
class HandleDiscovery {
public:
    static constexpr const char* kNew = "New";

    HandleDiscovery(LinkWords& words, const AppSettings& settings, const AppMessages& messages,
                    HandleDiscoveryParts parts);

    // One tick; closing is FormState of FormCheckHandle reading "closing". False: the timer
    // must switch itself off.
    bool Timer1_Timer(bool closing);

    // "New" (the state is then 4), "" when the handle is known, or the error text.
    std::string ChecktbHandleConnected(const std::string& handleId);
    void PollHandleNow();
    void ClearHandleBuffer();

private:
    void onHandleLost();
    void onHandleAnswered();
    void queue(const std::string& body, const std::string& waitMs);

    bool utility() const { return settings_.optLiteModeNoDB == 1; }
    std::int16_t& state() { return words_.link.UpdateHandleConnectedFlag; }

    LinkWords& words_;
    const AppSettings& settings_;
    const AppMessages& messages_;
    HandleDiscoveryParts parts_;
};

// The bodies of the full poll in the order they are queued, each with the setting that gives
// its waiting time (1: optCmdResponseTime1, 2: optCmdResponseTime2).
struct PollFrame {
    std::string body;
    int waitSetting;
};
std::vector<PollFrame> FullPollFrames(int maxCardAddress);

} // namespace lokmar
