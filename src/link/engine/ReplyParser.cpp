/*
 * Applies one decoded reply line to the program: DoAnalysis() matches it with the frame it
 * answers, analyse() picks a handler by code, and the handler stores the value in the handle image
 * before showing it. Display, mirror writes and job moves then read from that image, so storing
 * has to come first. What is shown depends on utility(), the buffer view and its raw tick; what is
 * mirrored depends on the connection state. The reply to the batch end slot closes a running write
 * or poll through endOfSequence().
 */
#include "link/engine/ReplyParser.h"

#include "core/ByteText.h"
#include "core/CodeText.h"
#include "link/engine/Text.h"
#include "link/protocol/ReplyFrame.h"

#include <array>
#include <stdexcept>

namespace lokmar {

using linktext::charAt;
using linktext::trimBlanks;

namespace {

// A handle ID of this value counts as no ID: the panel's inputs are not enabled for it when the
// batch end slot arrives.
constexpr std::string_view kUnsetField = "FFFFFFFFFFFFFFFF";
// A card slot or last-card value of eight F means that no card is there.
constexpr std::string_view kEmptyCard = "FFFFFFFF";

// Rows of the buffer view's value list.
enum ValueRow {
    // Field n is shown in row n; the rows named here take the single values and the texts derived
    // from a field.
    kRowSensorMode = 12,
    kRowLastCard = 13,
    kRowAdminOption = 14,
    kRowAdminMode = 15,
    kRowSensorDetection = 16,
    kRowResetPassword = 18,
    kRowModel = 19,
};

// Decided by position 1 of the trimmed field alone; a character other than 0, 1 or 2 gives "-".
std::string readerTypeName(const std::string& field01) {
    const std::string type = charAt(trimBlanks(field01), 1);
    if (type == "0") {
        return "MiFARE";
    }
    if (type == "1") {
        return "Proximity";
    }
    if (type == "2") {
        return "NumPad";
    }
    return "-";
}

// Only "0" at position 2 means unavailable; whatever else stands there reads as available.
std::string adminOptionName(const std::string& field01) {
    return charAt(trimBlanks(field01), 2) == "0" ? "unavailable" : "available";
}

// Pads slot numbers so that the rows line up: 7 becomes "07", 12 stays "12".
std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Controls shown or hidden by the panel layout of each model group.
struct LayoutSwitch {
    const char* control;
    bool visibleForModels9to11;
    bool visibleForOtherModels;
};
// Applied as a whole by applyPanelLayout(), so a change of model also hides the frames of the
// other group. frmUtilityK32(3) is hidden for both.
constexpr LayoutSwitch kLayoutSwitches[] = {
    {"frmUtilityUIv2", false, true},       {"frmDoorSensor", false, true},
    {"frmUtilituMasterMode", false, true}, {"frmUtilityK32(3)", false, false},
    {"frmUtilityK32(2)", true, false},     {"frmUtilityK32(0)", true, false},
    {"frmUtilityK32(1)", true, false},
};

// Ends the handling of a single reply; DoAnalysis() catches it and logs the text.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// A received line with the frame it answers.
struct ReplyParser::Reply {
    ReplyFrame frame;
    // Refers to the caller's object, so a Reply must not be kept beyond the DoAnalysis() call that
    // made it.
    const AnsweredFrame& answered;
    bool answersFrame; // the answered frame carries the reply's code
    bool valueValid;   // the value may be stored: repeats its code and answers its frame

    // The value of a Value reply; a line too short to carry all of it is refused.
    const std::string& data() const {
        // The handlers call data() before they assign, so a short line leaves the value already
        // stored as it was.
        if (!frame.dataComplete) {
            throw AnalysisError("reply " + frame.code + " too short for its data");
        }
        return frame.data;
    }
};

// The words, settings and progress are held by reference and must outlive the parser. The port
// number function may be empty; the connected message then shows port 0.
ReplyParser::ReplyParser(LinkWords& words, const LinkSettings& settings, ReplyParserSinks sinks,
                         LoadProgress& progress, std::function<int()> serialPortNumber)
    : words_(words), settings_(settings), sinks_(sinks), progress_(progress),
      serialPortNumber_(std::move(serialPortNumber)) {}

void ReplyParser::DoAnalysis(std::string_view line, const AnsweredFrame& answered) {
    std::optional<ReplyFrame> frame = DecodeReplyFrame(line);
    // A line that does not decode is passed over without a log entry and without counting as a
    // reply.
    if (!frame) {
        return;
    }
    // An exception stops the remaining steps for this line only. Steps already done, such as a
    // stored value, are not undone, and the progress count at a handler's end is then skipped.
    try {
        // Both checks read the frame's code, so they have to be finished before the frame is moved
        // into the Reply.
        const bool answersFrame = !answered.empty() && answered.code == frame->code;
        const bool valueValid = answersFrame && frame->repeatsCode;
        analyse(Reply{std::move(*frame), answered, answersFrame, valueValid});
    } catch (const std::exception& error) {
        sinks_.log.error("DoAnalysisError", error.what());
    }
}

// The handlers for 15, 19, 1B and 81 run even when the value is not valid: the reply still counts
// as progress and the display is refreshed from the value held. Codes 51 and 71 need a valid
// value, because their number picks the place to store it. An unlisted code does nothing.
void ReplyParser::analyse(const Reply& reply) {
    const std::string& code = reply.frame.code;
    if (reply.frame.kind == ReplyKind::Acknowledgement) {
        progress_.UpdateLoadProgress(false);
    } else if (code == "15") {
        onSensorMode(reply);
    } else if (code == "19") {
        onSensorDetection(reply);
    } else if (code == "1B") {
        onAdminMode(reply);
    } else if (code == "1C") {
        if (reply.answersFrame) {
            // Changed only by a reply to a clock frame, so that a stray reply cannot settle a
            // clock setting that is still waiting. The reply counts as progress either way.
            words_.panel.verifyResult = reply.frame.ClockAccepted() ? 1 : 2;
        }
        progress_.UpdateLoadProgress(false);
    } else if (code == "51") {
        if (reply.valueValid) {
            onCardSlotReply(reply);
        }
    } else if (code == "71") {
        // A field reply that does not repeat its code, or answers another command, names no
        // field reliably: it is ignored whole.
        if (reply.valueValid) {
            onFieldReply(reply);
        }
    } else if (code == "81") {
        onLastCard(reply);
    }
}

// --- Field replies --------------------------------------------------------------------------

void ReplyParser::onFieldReply(const Reply& reply) {
    // The field number comes from the frame that was sent, which is why the reply has to match
    // that frame first. It is checked here because it indexes the image directly.
    const int n = reply.answered.number;
    if (n < 0 || n >= HandleBuffer::kFieldCount) {
        throw AnalysisError("field number " + std::to_string(n) + " outside the handle image");
    }
    storeField(n, StoredFieldValue(reply.data()));

    // Read once, so that the buffer view and the panel agree on the form of this reply. In raw
    // form the panel is left untouched.
    const bool rawForm = bufferViewShown() && sinks_.bufferView->rawDataTicked();
    // Has to run before showFieldOnPanel(): for field 01 it sets ModelIndex, from which the panel
    // layout is chosen.
    showField(n, rawForm);
    if (!rawForm) {
        showFieldOnPanel(n);
    }
    afterFieldReply(n);
}

void ReplyParser::storeField(int n, std::string value) {
    std::string& stored = words_.handle.HandleField[n];
    // A repeated value leaves the connection state alone, so polling the same handle ID again does
    // not start a new discovery.
    if (value == stored) {
        return;
    }
    std::int16_t& state = words_.link.UpdateHandleConnectedFlag;
    // The handle ID changed outside a running read: a first answer, or another (or a cleared)
    // handle. A finished read still waiting for, or in, its row write belongs to the handle
    // before, so the new one is found and read anew rather than stored under that image.
    const bool heldHandleState =
        state == kStateIdle || state == kStateFullReadDone || state == kStateWritingRow;
    if (n == 0 && heldHandleState) {
        // Judged by the old value, which is therefore replaced only afterwards. An empty image
        // that gets its first ID moves to kStateHandleAnswered; an ID replaced by another, or by
        // an empty one, moves to kStateNoHandle.
        state = stored.empty() ? kStateHandleAnswered : kStateNoHandle;
    }
    stored = std::move(value);
}

void ReplyParser::showField(int n, bool rawForm) {
    const std::string& field = words_.handle.HandleField[n];
    // The model is derived even without a buffer view, since the panel and the password boxes
    // depend on it. In raw form the model found earlier stays in force.
    if (n == 1 && !rawForm) {
        words_.panel.ModelIndex = static_cast<std::int16_t>(ModelOfField01(field));
    }
    if (!bufferViewShown()) {
        return;
    }
    BufferViewSink& view = *sinks_.bufferView;
    // Raw form shows the field as stored, blanks included; only the admin option row is still put
    // into words.
    if (rawForm) {
        view.setValueRow(n, field);
        if (n == 1) {
            view.setValueRow(kRowAdminOption, adminOptionName(field));
        }
        return;
    }
    switch (n) {
    case 0:
        view.setValueRow(0, trimBlanks(field));
        // Both steps read the row back from the view, so row 0 must be written first, then the
        // reset password row, then its text.
        view.setValueRow(kRowResetPassword, EncryptCodeText(view.valueRow(0), 2));
        view.setResetPasswordText(DecryptCodeText(view.valueRow(kRowResetPassword), 2));
        break;
    case 1:
        view.setValueRow(1, readerTypeName(field));
        view.setValueRow(kRowAdminOption, adminOptionName(field));
        view.setValueRow(kRowModel, std::to_string(words_.panel.ModelIndex));
        break;
    case 9:
        // For models 9 to 11 this field goes to the panel's password boxes instead, and row 9
        // keeps what it had.
        if (!IsModel9to11(words_.panel.ModelIndex)) {
            view.setValueRow(9, trimBlanks(field));
        }
        break;
    // The firmware has no decoded row; showFieldOnPanel() puts it on a label.
    case 11:
        break;
    default:
        view.setValueRow(n, trimBlanks(field));
        break;
    }
}

void ReplyParser::showFieldOnPanel(int n) {
    MainWindowControls& window = sinks_.mainWindow;
    const std::string value = trimBlanks(words_.handle.HandleField[n]);
    // The password boxes and the firmware label are filled even while utility() is false; the rest
    // of the panel is not.
    if (n == 9 && IsModel9to11(words_.panel.ModelIndex)) {
        showPasswordBoxes();
    } else if (n == 11) {
        window.setText("labUtilityK32(6)", "Firmware ver. : " + value);
    }
    if (!utility()) {
        return;
    }
    switch (n) {
    case 0:
        window.setText("labUtilityHandleID", value);
        break;
    case 1:
        window.setText("labUtilityHandleID", trimBlanks(handleId()));
        window.setText("labHwInform(1)", readerTypeName(value));
        // Relies on the ModelIndex that showField() has just taken from this same field.
        applyPanelLayout();
        break;
    case 2:
        window.setText("labHwInform(0)", value);
        break;
    case 4:
        // Both boxes get the value whatever the model is, so fields 04, 06 and 07 do not depend on
        // field 01 having arrived.
        window.setText("txtUtilityConfig(2)", value);
        window.setText("txtUtilityK32(7)", value);
        break;
    case 5:
        // The two boxes exclude each other. Only the exact text "front" ticks the first; any other
        // value, an empty one included, ticks the second.
        window.setValue("chkHP(0)", value == "front" ? 1 : 0);
        window.setValue("chkHP(1)", value == "front" ? 0 : 1);
        break;
    case 6:
        window.setText("txtUtilityConfig(0)", value);
        window.setText("txtUtilityK32(6)", value);
        break;
    case 7:
        window.setText("txtUtilityConfig(1)", value);
        window.setText("txtUtilityK32(8)", value);
        break;
    case 8:
        // Widens the separators for reading: "A/B" is shown as "A / B". The stored field is not
        // changed.
        window.setText("labHwInform(2)", linktext::replaceAll(value, "/", " / "));
        break;
    default:
        break;
    }
}

void ReplyParser::applyPanelLayout() {
    MainWindowControls& window = sinks_.mainWindow;
    const int model = words_.panel.ModelIndex;
    const bool group9to11 = IsModel9to11(model);
    window.setText("frmUtilityMotorMode",
                   group9to11 ? "Control Panel Information" : "Handle Information");
    window.setText("labUtility(0)", group9to11 ? "ID" : "Handle ID");
    for (const LayoutSwitch& entry : kLayoutSwitches) {
        window.setVisible(entry.control,
                          group9to11 ? entry.visibleForModels9to11 : entry.visibleForOtherModels);
    }
    // Other models leave the enabled state of these two buttons as it stands.
    if (model == 11) {
        window.setEnabled("cmdClear", false);
        window.setEnabled("cmdEditMode", false);
    }
}

// Fills the boxes from field 09. Which of the boxes 0 and 2 end up with text matters later,
// because followConfirmationBoxes() shows boxes 1 and 3 by it.
void ReplyParser::showPasswordBoxes() {
    MainWindowControls& window = sinks_.mainWindow;
    const std::string password = trimBlanks(words_.handle.HandleField[9]);
    // The length check keeps both substr() calls in range. "123456654321" puts 123456 into box 4
    // and 654321 into box 5; characters after the twelfth are not shown. The emptied boxes 0 and 2
    // later hide their confirmations.
    if (password.size() >= 12) {
        window.setText("txtUtilityK32(4)", password.substr(0, 6));
        window.setText("txtUtilityK32(5)", password.substr(6, 6));
        for (int box = 0; box <= 3; ++box) {
            window.setText("txtUtilityK32(" + std::to_string(box) + ")", "");
        }
        return;
    }
    // Without a full password the factory default code stands in for both codes. Boxes 0 and 2 get
    // it too, so their confirmation boxes appear, still empty, at the end of the sequence unless
    // that code is empty.
    for (const char* box :
         {"txtUtilityK32(4)", "txtUtilityK32(5)", "txtUtilityK32(0)", "txtUtilityK32(2)"}) {
        window.setText(box, settings_.FactoryDefaultCode);
    }
    window.setText("txtUtilityK32(1)", "");
    window.setText("txtUtilityK32(3)", "");
}

void ReplyParser::afterFieldReply(int n) {
    LinkState& link = words_.link;
    // While the job's write is queued, field values are not mirrored one by one.
    const bool setHandleWriting = words_.jobs.Proc_setHandleFlag == WebJobState::Queued;
    // Fields 01-0A have the columns field_data_2 .. field_data_11; the firmware has none.
    if (n > 0 && n <= 10 && !setHandleWriting && mirrorTakesSingleValues() && !utility()) {
        // The column number is one above the field number: field 01 goes to field_data_2, field 0A
        // to field_data_11.
        sinks_.store->UpdateHandleField("field_data_" + std::to_string(n + 1),
                                        words_.handle.HandleField[n], handleId());
    }
    // Reads the state that storeField() may just have changed: a first handle ID has left idle by
    // now and stops here. Beyond this point the link is idle, and the reply is field 00 or belongs
    // to a setHandle write.
    if (link.UpdateHandleConnectedFlag != kStateIdle || (n > 0 && !setHandleWriting)) {
        progress_.UpdateLoadProgress(false);
        return;
    }
    if (link.HandleConnectionFlag == 0) {
        // The first answer after a connection or a loss. A handle whose ID is already held in
        // the idle image has been announced and read; announcing it again (state 6) would park
        // it in a state that the discovery leaves alone for a known ID.
        link.LoopCmdInterval = std::stoi(settings_.optConnectionHeartBeatInterval);
        // Set only once the interval has been converted. If std::stoi throws on a text that is no
        // number, the flag stays 0 and the next such reply tries again.
        link.HandleConnectionFlag = 1;
    } else if (n == 0 && !sinks_.mainWindow.isEnabled("Timer3")) {
        // A repeated answer to field 00 on a live connection renews the caption, but not while
        // Timer3 runs.
        showConnectedMessage();
    }
    progress_.UpdateLoadProgress(false);
}

void ReplyParser::showConnectedMessage() {
    std::string caption =
        linktext::replaceAll(settings_.msgConnected, "[LM71LMRF(0)]", trimBlanks(handleId()));
    caption = linktext::replaceAll(std::move(caption), "[SerialPort]",
                                   std::to_string(serialPortNumber_ ? serialPortNumber_() : 0));
    sinks_.mainWindow.setForeColor("labUtility(16)", ForeColor::Black);
    sinks_.mainWindow.setText("labUtility(16)", caption);
}

// --- Card-slot replies ----------------------------------------------------------------------

void ReplyParser::onCardSlotReply(const Reply& reply) {
    // The slot number, like a field number, is that of the frame sent, and it indexes the image
    // directly.
    const int n = reply.answered.number;
    if (n < 0 || n >= HandleBuffer::kSlotCount) {
        throw AnalysisError("card slot " + std::to_string(n) + " outside the handle image");
    }
    words_.handle.CardSlot[n] = reply.data();
    const std::string& card = words_.handle.CardSlot[n];

    if (utility()) {
        showCardSlot(n);
        if (n == kBatchEndSlot) {
            // The inputs open only after the last slot of a batch has arrived and only for a
            // handle with a real ID.
            if (!handleId().empty() && handleId() != kUnsetField) {
                sinks_.mainWindow.EnableUIInputs(true);
            }
            // endOfSequence() finishes the running write or poll.
            if (words_.progress.ApplyInProgress != 1) {
                // The flag is still 1 during a write, because endOfSequence() clears it further
                // down; moving that call up would let this message appear at the end of a write as
                // well.
                showConnectedMessage();
            }
            if (sinks_.bufferView) {
                sinks_.bufferView->enableInitializationButton();
            }
        }
    }
    if (bufferViewShown()) {
        const bool raw = sinks_.bufferView->rawDataTicked();
        // An empty slot 7 reads "07) -", or "07) FFFFFFFF" with raw data ticked.
        sinks_.bufferView->setCardRow(
            n, twoDigits(n) + ") " + (!raw && card == kEmptyCard ? std::string("-") : card));
    }
    // This check also covers the store pointer, which is dereferenced just below.
    if (mirrorTakesSingleValues() && words_.jobs.Proc_setHandleFlag != WebJobState::Queued) {
        const std::string& address = reply.answered.address;
        ConnectedHandleStore& store = *sinks_.store;
        // Slots 0 to 49 are ordinary cards, those from 50 on are master cards. In both branches
        // the link of the single card is updated before the handle's list is generated and
        // written.
        if (n < 50) {
            store.UpdateLinkCardToHandleOne(address, card, handleId());
            store.UpdateCardDataToHandleConnectedOne(handleId(), store.GenCardDataList(handleId()));
        } else {
            store.UpdateLinkMasterToHandleOne(address, card, handleId());
            store.UpdateMasterCardDataToHandleConnectedOne(handleId(),
                                                           store.GenMasterCardDataList(handleId()));
        }
    }
    // The batch end slot shows the final 100 instead of being counted. While utility() is true,
    // showCardSlot() has already counted slots up to 50, so counting them here again would push
    // the percentage too high.
    if (n == kBatchEndSlot) {
        endOfSequence(reply.answered);
    } else if (!utility()) {
        progress_.UpdateLoadProgress(false);
    }
}

// Slot n below 50 fills the assignment box with the same index, and slot 50 fills the master card
// box. Later slots have no box.
void ReplyParser::showCardSlot(int n) {
    const std::string card = ShownCardNumber(words_.handle.CardSlot[n]);
    if (n < 50) {
        sinks_.mainWindow.setText("txtCardNoAssignment(" + std::to_string(n) + ")", card);
    } else if (n == 50) {
        sinks_.mainWindow.setText("txtUtilityCardNo", card);
    }
    if (n <= 50) {
        progress_.UpdateLoadProgress(false);
    }
}

void ReplyParser::endOfSequence(const AnsweredFrame& answered) {
    std::int16_t& state = words_.link.UpdateHandleConnectedFlag;
    // Only a running full read is marked as done; the end of a write or of a smaller poll leaves
    // the state alone.
    if (state == kStateFullReadRunning) {
        state = kStateFullReadDone;
    }
    // The end of another sequence (a poll of a handle that took the port meanwhile) is not the
    // job's: the job ends only at the reply to its own last read.
    if (answered.run && answered.run == words_.jobs.setHandleRun && !answered.run->withdrawn()) {
        MoveWebJob(words_.jobs.Proc_setHandleFlag, WebJobEvent::OwnLastReadAnswered);
    }
    LoadProgressWords& progress = words_.progress;
    // Clearing the flag keeps later replies from being counted into the finished sequence. The
    // counts themselves are left standing.
    if (progress.ApplyInProgress == 1) {
        progress_.UpdateLoadProgress(true);
        progress.ApplyInProgress = 0;
    }
    if (progress.PollInProgress == 1) {
        progress_.UpdateLoadProgress(true);
        progress.PollInProgress = 0;
    }
    // Runs last, when the fields of the sequence have filled the code boxes.
    if (IsModel9to11(words_.panel.ModelIndex)) {
        followConfirmationBoxes();
    }
}

void ReplyParser::followConfirmationBoxes() {
    MainWindowControls& window = sinks_.mainWindow;
    // Box 1 confirms box 0 and box 3 confirms box 2. A confirmation and its label are visible only
    // while the code box holds text.
    for (const auto& [code, confirmation] : {std::pair{0, 1}, std::pair{2, 3}}) {
        const bool shown = !window.text("txtUtilityK32(" + std::to_string(code) + ")").empty();
        const std::string box = "txtUtilityK32(" + std::to_string(confirmation) + ")";
        window.setVisible(box, shown);
        window.setVisible("labUtilityK32(" + std::to_string(confirmation) + ")", shown);
        window.setEnabled(box, shown);
    }
}

// Whether a value just stored goes to the mirror on its own. Idle, and also while the connected
// row is being written (state 3): that write took the image as it was before this reply, and the
// single write queued behind it on the mirror's thread lands after it, so no reply that arrives
// meanwhile is lost from the mirror. During a full read the row written at its end holds it.
bool ReplyParser::mirrorTakesSingleValues() const {
    const std::int16_t state = words_.link.UpdateHandleConnectedFlag;
    // True implies that a store exists, so callers use the pointer without a check of their own.
    return sinks_.store && (state == kStateIdle || state == kStateWritingRow);
}

// --- Single values --------------------------------------------------------------------------

// A web request waiting for this value (flag 1) can now be answered by the broker (flag 6),
// when the reply answers the request's own read: a value read from another handle is not its.
void ReplyParser::answerWebRead(WebJobState& flag, const FrameRunPtr& run,
                                const AnsweredFrame& answered) {
    if (answered.run == run) {
        MoveWebJob(flag, WebJobEvent::ValueArrived);
    }
}

void ReplyParser::onSensorMode(const Reply& reply) {
    HandleBuffer& image = words_.handle;
    // A reply that fails the check leaves the held mode in place and answers no web request, yet
    // the steps below still run with the held value.
    if (reply.valueValid) {
        image.SensorMode = reply.data();
        answerWebRead(words_.jobs.Proc_getSensorModeFlag, words_.jobs.sensorModeRun,
                      reply.answered);
    }
    progress_.UpdateLoadProgress(false);
    if (bufferViewShown()) {
        // Only "01" is shown as Normal Close; another value, also one not read yet, is shown as
        // Normal Open.
        const std::string mode = trimBlanks(image.SensorMode);
        sinks_.bufferView->setValueRow(kRowSensorMode,
                                       sinks_.bufferView->rawDataTicked()
                                           ? mode
                                           : (mode == "01" ? "Normal Close" : "Normal Open"));
    }
    if (mirrorTakesSingleValues()) {
        sinks_.store->UpdateHandleConnectedFieldOne("sensor_mode", trimBlanks(image.SensorMode),
                                                    trimBlanks(handleId()));
    }
}

void ReplyParser::onSensorDetection(const Reply& reply) {
    HandleBuffer& image = words_.handle;
    if (reply.valueValid) {
        image.SensorDetection = reply.data();
    }
    // Taken after the store, so the view, the summary and the check boxes all show the same value.
    const std::string detection = trimBlanks(image.SensorDetection);
    if (bufferViewShown()) {
        sinks_.bufferView->setValueRow(kRowSensorDetection,
                                       sinks_.bufferView->rawDataTicked()
                                           ? detection
                                           : (detection == "01" ? "disabled" : "enable"));
    }
    writeOptionSummary();
    if (utility()) {
        // "01" means that detection is off. The two boxes are set as opposites, so exactly one is
        // ticked.
        const bool off = detection == "01";
        sinks_.mainWindow.setValue("chkDS(0)", off ? 1 : 0);
        sinks_.mainWindow.setValue("chkDS(1)", off ? 0 : 1);
    }
    progress_.UpdateLoadProgress(false);
}

void ReplyParser::onAdminMode(const Reply& reply) {
    HandleBuffer& image = words_.handle;
    if (reply.valueValid) {
        image.AdminMode = reply.data();
    }
    const std::string mode = trimBlanks(image.AdminMode);
    if (bufferViewShown()) {
        sinks_.bufferView->setValueRow(kRowAdminMode,
                                       sinks_.bufferView->rawDataTicked()
                                           ? mode
                                           : (charAt(mode, 2) == "1" ? "enable" : "disabled"));
    }
    writeOptionSummary();
    if (utility()) {
        MainWindowControls& window = sinks_.mainWindow;
        // substr() from position 0 is valid on an empty string too, so a mode not read yet simply
        // counts as not dual card.
        const bool dualCard = mode.substr(0, 2) == "01";
        window.setValue("chkMC(0)", dualCard ? 0 : 1);
        window.setValue("chkMC(1)", dualCard ? 1 : 0);
        window.setVisible("txtUtilityCardNo", dualCard);
        // The master card is shown only with dual card on and a full eight-character number that
        // is not the empty one. If slot 50 has not been read yet, the box stays blank until
        // showCardSlot() fills it.
        const std::string& master = image.CardSlot[50];
        window.setText("txtUtilityCardNo",
                       dualCard && master != kEmptyCard && master.size() == 8 ? master : "");
    }
    progress_.UpdateLoadProgress(false);
}

// Rebuilt in full whenever the sensor detection or the admin mode is answered, because one column
// holds both together with the admin option.
void ReplyParser::writeOptionSummary() {
    if (!mirrorTakesSingleValues()) {
        return;
    }
    const HandleBuffer& image = words_.handle;
    // The detection part is inverted: "00" is written as "01", anything else as "00". With "1" at
    // position 2 of field 01, "0" at position 2 of the admin mode and detection "00", the summary
    // is "10,01".
    const std::string summary = charAt(trimBlanks(image.HandleField[1]), 2) +
                                charAt(trimBlanks(image.AdminMode), 2) + "," +
                                (trimBlanks(image.SensorDetection) == "00" ? "01" : "00");
    sinks_.store->UpdateHandleConnectedFieldOne("field_data_11", summary, trimBlanks(handleId()));
}

void ReplyParser::onLastCard(const Reply& reply) {
    HandleBuffer& image = words_.handle;
    if (reply.valueValid) {
        // Stored before the web request moves on, so that the value is in the image when the
        // request counts as answered.
        image.LastPresentedCard = reply.data();
        answerWebRead(words_.jobs.Proc_getPresentedCardFlag, words_.jobs.presentedCardRun,
                      reply.answered);
    }
    PanelWords& panel = words_.panel;
    // Looks at the value held, and raises the flag once; nothing in this method lowers it again.
    // Timer3 has to be running and utility() true.
    if (image.LastPresentedCard == kEmptyCard && utility() &&
        sinks_.mainWindow.isEnabled("Timer3") && !panel.PresentedCardReady) {
        panel.PresentedCardReady = true;
    }
    if (bufferViewShown()) {
        const std::string& card = image.LastPresentedCard;
        sinks_.bufferView->setValueRow(kRowLastCard, sinks_.bufferView->rawDataTicked()
                                                         ? (card == kEmptyCard ? "-" : card)
                                                         : trimBlanks(card));
    }
    progress_.UpdateLoadProgress(false);
}

} // namespace lokmar
