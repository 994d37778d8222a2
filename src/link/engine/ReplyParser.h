#pragma once

#include "link/engine/ConnectedHandleStore.h"
#include "link/engine/LinkLog.h"
#include "link/engine/LinkSettings.h"
#include "link/engine/LoadProgress.h"
#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"

#include <functional>
#include <string>
#include <string_view>

namespace lokmar {

// What the reply parser writes besides the shared words. Pointers may be null: no buffer view
// loaded, no database (utility identity).
struct ReplyParserSinks {
    MainWindowControls& mainWindow;
    BufferViewSink* bufferView = nullptr;
    ConnectedHandleStore* store = nullptr;
    LinkLog& log;
};

// DoAnalysis: the only place where what a handle says enters the program. Each complete line
// is checked, stored into the handle image, moves the link state, ends a sequence at the reply
// to the read of slot 54, and is shown on the panel, the buffer view and the database rows.
class ReplyParser {
public:
    ReplyParser(LinkWords& words, const LinkSettings& settings, ReplyParserSinks sinks,
                LoadProgress& progress, std::function<int()> serialPortNumber);

    // line: the raw received line, CR LF included. answeredFrame: the raw command frame the
    // line answers (the frame written last), empty when none. A reply is stored only when its
    // code is the code of that frame.
    void DoAnalysis(std::string_view line, std::string_view answeredFrame);

private:
    struct Reply;

    void analyse(const Reply& reply);
    void onFieldReply(const Reply& reply);
    void onCardSlotReply(const Reply& reply);
    void onSensorMode(const Reply& reply);
    void onSensorDetection(const Reply& reply);
    void onAdminMode(const Reply& reply);
    void onLastCard(const Reply& reply);

    void storeField(int n, std::string value);
    void showField(int n, bool rawForm);
    void showFieldOnPanel(int n);
    void applyPanelLayout();
    void showPasswordBoxes();
    void afterFieldReply(int n);
    void showCardSlot(int n);
    void endOfSequence();
    void followConfirmationBoxes();
    void writeOptionSummary();
    void showConnectedMessage();

    bool utility() const { return settings_.utilityIdentity(); }
    bool bufferViewShown() const { return words_.panel.BufferViewUpdate && sinks_.bufferView; }
    const std::string& handleId() const { return words_.handle.HandleField[0]; }

    LinkWords& words_;
    const LinkSettings& settings_;
    ReplyParserSinks sinks_;
    LoadProgress& progress_;
    std::function<int()> serialPortNumber_;
};

// The field or slot number that a command frame (raw bytes) addresses: its bytes 7-8 read as
// two hexadecimal digits; -1 when they are not.
int AddressedNumber(std::string_view rawFrame);

} // namespace lokmar
