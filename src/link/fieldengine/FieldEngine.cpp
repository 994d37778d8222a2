/*
 * Turns the requests of the buffer view into queued frames. Row builders decide which frames and
 * message a request yields; this class feeds them the handle image, settings, model table and
 * clock, then queues their rows in order. It also moves the shared link state: a full read starts
 * only from idle, while an initialisation marks the state only if it was idle. State and counters
 * are set before the first frame is queued.
 */
#include "link/fieldengine/FieldEngine.h"

#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "link/fieldengine/EngineeringCommands.h"
#include "link/fieldengine/FieldText.h"
#include "link/fieldengine/ModelDefaults.h"
#include "link/protocol/FrameText.h"

namespace lokmar {
namespace {

constexpr const char* ModuleName = "FormDBControl";

} // namespace

// Apart from the factory codes, everything is held by reference, so these objects must outlive the
// engine, and a changed setting takes effect with the next command.
FieldEngine::FieldEngine(LinkWords& words, const AppSettings& settings, ModelTable& models,
                         CommandQueue& queue, FieldEngineHost& host, const Clock& clock)
    : words_(words), settings_(settings), models_(models), queue_(queue), host_(host),
      clock_(clock) {}

const std::string& FieldEngine::WaitText(WaitTime wait) const {
    return wait == WaitTime::T2 ? settings_.optCmdResponseTime2 : settings_.optCmdResponseTime1;
}

int FieldEngine::Queue(const FrameRows& rows) {
    for (const FrameRow& row : rows) {
        queue_.SendHandleCommand(row.body, WaitText(row.wait));
    }
    return static_cast<int>(rows.size());
}

// Queues before showing the message, since an outcome may carry both; a refusal brings a message
// and no rows.
void FieldEngine::Run(const CommandOutcome& outcome) {
    Queue(outcome.rows);
    if (!outcome.message.empty()) {
        host_.ShowMessage(outcome.message);
    }
}

void FieldEngine::LoadInitialPar(InitPanel& panel, const std::string& modelEntry,
                                 const std::string& settingIniPath) {
    // The qualifier is needed: inside this member the bare name would find the member itself, not
    // the free function.
    const ModelChoice choice =
        lokmar::LoadInitialPar(panel, modelEntry, [&settingIniPath](const std::string& key) {
            return ReadIniValue("AppModel", key, settingIniPath);
        });
    words_.panel.ModelIndex = static_cast<std::int16_t>(choice.model);
    // The model is 0 to 11. An entry that names no valid model gives 0, so slot 0 of the table is
    // overwritten then.
    models_.ModelParameter1[choice.model] = choice.parameters[0];
    models_.ModelParameter2[choice.model] = choice.parameters[1];
    models_.ModelParameter3[choice.model] = choice.parameters[2];
}

bool FieldEngine::DoResetManufactoryDefault(InitPanel& panel, const std::string& modelEntry) {
    FactoryInitInput input;
    input.model = FactoryModelOfEntry(modelEntry);
    // The motor parameters come from the model table, not from panel cells 11 and 12.
    // FactoryModelOfEntry keeps the index within 1 to 11.
    input.motorParameterWithSensor = models_.ModelParameter1[input.model.model];
    input.motorParameterWithoutSensor = models_.ModelParameter2[input.model.model];
    // Read once, so that handle ID, serial number and update time all describe the same moment.
    input.now = clock_.localNow();
    input.maxCardAddress = settings_.MaxCardAddress;
    input.codes = codes_;

    // Every frame is built before anything moves: a value that cannot travel refuses the whole
    // initialisation, rather than leaving half a sequence queued and the program locked in it.
    const RowSequence rows = FactoryInitRows(panel, input);
    if (rows.Refused()) {
        TrapError(ModuleName, "DoResetManufactoryDefaultError", rows.Refusal());
        host_.ShowMessage("Initialization refused, nothing was sent: " + rows.Refusal());
        return false;
    }

    // From here on nothing can refuse, so the shared words may change. The panel cells were
    // already refreshed while the rows were built, even if the sequence was refused.
    words_.panel.ModelIndex = static_cast<std::int16_t>(input.model.model);
    host_.SetInitialProgress("0%");
    LoadProgressWords& progress = words_.progress;
    progress.ApplyInProgress = 1;
    progress.ApplyCmdCount = 0;
    progress.ApplyReplyCount = 0;
    // If another state is already set, it is kept and the timer is not enabled here, but the
    // frames below are still queued.
    if (words_.link.UpdateHandleConnectedFlag == kStateIdle) {
        words_.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
        host_.EnableSyncTimer();
    }
    host_.LoadDLX4StandaloneHandleCfg();

    // Does not go through Queue because ApplyCmdCount has to grow with each frame; it ends equal
    // to the number of rows.
    for (const FrameRow& row : rows.Rows()) {
        queue_.SendHandleCommand(row.body, WaitText(row.wait));
        ++progress.ApplyCmdCount;
    }
    return true;
}

int FieldEngine::ReadAllHandleFields(int linkState, bool bBufferOnly, bool includeCardSlots) {
    if (linkState != kStateIdle) {
        return -1;
    }
    // A buffer-only read leaves the state word and timer alone and omits the forced closing read
    // of slot 54. Otherwise the state is set before the first frame is queued.
    if (!bBufferOnly) {
        words_.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
        host_.EnableSyncTimer();
        host_.LoadDLX4StandaloneHandleCfg();
    }
    Queue(ReadAllRows(includeCardSlots, settings_.MaxCardAddress, !bBufferOnly));
    return words_.link.UpdateHandleConnectedFlag;
}

void FieldEngine::ReadAndUpdateDb(bool includeCardSlots) {
    // Taken once, so the message shows the same value that the check rejected.
    const int state = words_.link.UpdateHandleConnectedFlag;
    if (ReadAllHandleFields(state, false, includeCardSlots) < 0) {
        host_.ShowMessage("Not now! UpdateHandleConnectedFlag=" + std::to_string(state));
    }
}

void FieldEngine::DoWriteField(int row, bool rawView, const std::string& value) {
    const HandleBuffer& image = words_.handle;
    // The model comes from field 01 of the handle image, not from ModelIndex: "013" selects entry
    // 3, and a field shorter than three characters selects entry 0.
    const int model = ModelOfField01(image.HandleField[1]);
    const FieldWriteContext context{image, AdminTimeout(models_.ModelParameter3[model])};
    Run(DoWriteFieldRows(row, rawView, value, context));
}

void FieldEngine::DoReadField(int row) {
    Run(DoReadFieldRows(row));
}

void FieldEngine::WriteThenRead(int row, bool rawView, const std::string& value) {
    DoWriteField(row, rawView, value);
    // Only an untyped password suppresses the read; a write refused for another reason is still
    // followed by it.
    if (!IsUntypedPasswordWrite(row, value)) {
        DoReadField(row);
    }
}

void FieldEngine::WriteAll() {
    Run(WriteAllRows(words_.handle, settings_.MaxCardAddress));
}

void FieldEngine::WriteCardSlot(const std::string& slotText, const std::string& card) {
    Run(WriteCardSlotRows(slotText, card));
}

void FieldEngine::ReadCardSlot(const std::string& slotText) {
    Run(ReadCardSlotRows(slotText));
}

void FieldEngine::FactoryReset() {
    Queue(FactoryResetRows());
}

} // namespace lokmar
