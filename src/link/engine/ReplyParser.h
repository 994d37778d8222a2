#pragma once

#include "link/engine/AnsweredFrame.h"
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

    // line: the raw received line, CR LF included. answered: the command frame the line
    // answers (the frame written last). A reply is stored only when its code is that frame's.
    void DoAnalysis(std::string_view line, const AnsweredFrame& answered);

private:
    struct Reply;

    void analyse(const Reply& reply);
    void onFieldReply(const Reply& reply);
    void onCardSlotReply(const Reply& reply);
    void onSensorMode(const Reply& reply);
    void onSensorDetection(const Reply& reply);
    void onAdminMode(const Reply& reply);
    void onLastCard(const Reply& reply);
    void answerWebRead(WebJobState& flag, const FrameRunPtr& run, const AnsweredFrame& answered);

    void storeField(int n, std::string value);
    void showField(int n, bool rawForm);
    void showFieldOnPanel(int n);
    void applyPanelLayout();
    void showPasswordBoxes();
    void afterFieldReply(int n);
    void showCardSlot(int n);
    void endOfSequence(const AnsweredFrame& answered);
    void followConfirmationBoxes();
    void writeOptionSummary();
    void showConnectedMessage();

    bool utility() const { return settings_.utilityIdentity(); }
    bool mirrorTakesSingleValues() const;
    bool bufferViewShown() const { return words_.panel.BufferViewUpdate && sinks_.bufferView; }
    const std::string& handleId() const { return words_.handle.HandleField[0]; }

    LinkWords& words_;
    const LinkSettings& settings_;
    ReplyParserSinks sinks_;
    LoadProgress& progress_;
    std::function<int()> serialPortNumber_;
};

} // namespace lokmar
