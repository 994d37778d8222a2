#pragma once

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/FactoryInit.h"
#include "link/fieldengine/FrameRows.h"
#include "link/fieldengine/InitPanel.h"
#include "link/queue/CommandQueue.h"

#include <string>

namespace lokmar {

// What the field engine needs of the buffer view window that hosts it.
class FieldEngineHost {
public:
    virtual ~FieldEngineHost() = default;
    virtual void LoadDLX4StandaloneHandleCfg() = 0;
    virtual void EnableSyncTimer() = 0;                              // FormDBControl.Timer1
    virtual void SetInitialProgress(const std::string& caption) = 0; // labInitialHandleProgress
    virtual void ShowMessage(const std::string& message) = 0;        // OK box, default title
};

// The factory codes are settings: section Application of Setting.ini, keys FactoryCodes names;
// a missing or empty key keeps the default.

// The field engine of the buffer view: turns the engineering commands, the factory
// initialisation and the full read into queued frames, and moves the shared words they own.
class FieldEngine {
public:
    FieldEngine(LinkWords& words, const AppSettings& settings, ModelTable& models,
                CommandQueue& queue, FieldEngineHost& host, const Clock& clock = systemClock());

    void SetFactoryCodes(FactoryCodes codes) { codes_ = std::move(codes); }

    // LoadInitialPar for the selected model entry: panel defaults, model table entry, ModelIndex.
    void LoadInitialPar(InitPanel& panel, const std::string& modelEntry,
                        const std::string& settingIniPath);

    // False when a value cannot travel in a frame: the refusal is shown, nothing is queued and no
    // word changes.
    bool DoResetManufactoryDefault(InitPanel& panel, const std::string& modelEntry);
    // -1 when linkState is not 0; otherwise UpdateHandleConnectedFlag after queuing.
    int ReadAllHandleFields(int linkState, bool bBufferOnly, bool includeCardSlots);

    void DoWriteField(int row, bool rawView, const std::string& value);
    void DoReadField(int row);
    // Write then read (Selected): a refused password write reads nothing either.
    void WriteThenRead(int row, bool rawView, const std::string& value);
    void WriteAll();
    void WriteCardSlot(const std::string& slotText, const std::string& card);
    void ReadCardSlot(const std::string& slotText);
    void FactoryReset();
    // Button 1: the full read that moves the state, or the "Not now!" message.
    void ReadAndUpdateDb(bool includeCardSlots);

    // Queues rows as CommandFrames with their waiting times; returns how many were queued.
    int Queue(const FrameRows& rows);

private:
    void Run(const CommandOutcome& outcome);
    const std::string& WaitText(WaitTime wait) const;

    LinkWords& words_;
    const AppSettings& settings_;
    ModelTable& models_;
    CommandQueue& queue_;
    FieldEngineHost& host_;
    const Clock& clock_;
    FactoryCodes codes_;
};

} // namespace lokmar
