#pragma once

#include "db/PgConnection.h"

#include "link/fieldengine/FieldEngine.h"
#include "web/mirror/HandleMirrorStore.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lokmar::testing {

// A handle mirror that records what it is asked and fails on demand.
struct RecordingStore : HandleMirrorStore {
    std::set<std::string> connectedIds; // tbhandle_connected
    std::vector<std::string> calls;     // operation names, in order
    std::set<std::string> failing;      // operation names that throw
    bool outage = false;                // every operation throws DbUnreachable, the first opening
    bool outageReported = false;
    HandleBuffer lastRewrite;
    // Not owned: the watched flag must outlive its use here.
    const WebJobState* setHandleFlag = nullptr; // when watched, its value is kept at each call
    std::vector<int> setHandleFlagAtCall;

    // The name is noted before anything is thrown, so refused operations appear in calls too. An
    // entry in failing wins over outage. Only the first outage error is marked as opening;
    // outageReported is not reset here, so a test that wants a second opening must clear it.
    void call(const std::string& name) {
        calls.push_back(name);
        if (setHandleFlag) {
            setHandleFlagAtCall.push_back(WebJobDigit(*setHandleFlag));
        }
        if (failing.count(name)) {
            throw std::runtime_error(name + " refused");
        }
        if (outage) {
            const bool opens = !outageReported;
            outageReported = true;
            throw DbUnreachable(name + ": the database did not answer", opens);
        }
    }
    bool KeepConnectedHandle(const std::string& handleId) override {
        call("Keep");
        if (connectedIds.count(handleId)) {
            return true;
        }
        // An unknown handle drops the ids held, so they stay empty until a rewrite.
        connectedIds.clear();
        return false;
    }
    void RewriteConnectedHandle(const HandleBuffer& handle, int) override {
        call("Rewrite");
        lastRewrite = handle;
        connectedIds = {handle.HandleField[0]};
    }
    void UpsertHandle(const HandleBuffer&) override { call("Upsert"); }
    void RebuildCardLinks(const HandleBuffer&, int) override { call("Links"); }
    void CreateMissingCardHolders(const HandleBuffer&, int) override { call("Holders"); }
};

struct RecordingBufferView : FieldEngineHost {
    int resets = 0;
    int syncTimerStarts = 0;
    void LoadDLX4StandaloneHandleCfg() override { ++resets; }
    void EnableSyncTimer() override { ++syncTimerStarts; }
    void SetInitialProgress(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
};

} // namespace lokmar::testing
