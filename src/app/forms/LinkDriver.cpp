/*
 * Builds the link engine for the main window and runs it from the window's Timer2. Each timeout
 * runs one engine tick, whose result decides whether Timer2 stops or goes on with a new interval,
 * and whether the port scan on Timer1 begins. The engine's parts are all given the same words and
 * link from the shell state, and the parser's database writes pass through a forwarding store.
 */
#include "app/forms/LinkDriver.h"

#include "app/forms/FormCommunication.h"
#include "app/forms/FormDBControl.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "db/CardDataList.h"
#include "db/ConnectedHandleWriters.h"
#include "link/engine/LinkTimer.h"

#include <QTimer>

namespace lokmar {

namespace {

// The reply parser's single-value writes of the manager identity, on the database layer.
class ProgramConnectedHandleStore final : public ConnectedHandleStore {
public:
    // Holds a reference, so CardSlot is read afresh for each card list and the handle buffer must
    // outlive the store.
    explicit ProgramConnectedHandleStore(const HandleBuffer& handle) : handle_(handle) {}

    void UpdateHandleConnectedFieldOne(const std::string& fieldName, const std::string& value,
                                       const std::string& handleId) override {
        lokmar::UpdateHandleConnectedFieldOne(fieldName, value, handleId);
    }
    void UpdateHandleField(const std::string& fieldName, const std::string& value,
                           const std::string& handleId) override {
        lokmar::UpdateHandleField(fieldName, value, handleId);
    }
    void UpdateLinkCardToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                   const std::string& handleId) override {
        lokmar::UpdateLinkCardToHandleOne(cardAddress, cardId, handleId);
    }
    void UpdateLinkMasterToHandleOne(const std::string& cardAddress, const std::string& cardId,
                                     const std::string& handleId) override {
        lokmar::UpdateLinkMasterToHandleOne(cardAddress, cardId, handleId);
    }
    std::string GenCardDataList(const std::string& handleId) override {
        return lokmar::GenCardDataList(handleId, handle_.CardSlot);
    }
    std::string GenMasterCardDataList(const std::string& handleId) override {
        return lokmar::GenMasterCardDataList(handleId, handle_.CardSlot);
    }
    void UpdateCardDataToHandleConnectedOne(const std::string& handleId,
                                            const std::string& list) override {
        lokmar::UpdateCardDataToHandleConnectedOne(handleId, list);
    }
    void UpdateMasterCardDataToHandleConnectedOne(const std::string& handleId,
                                                  const std::string& list) override {
        lokmar::UpdateMasterCardDataToHandleConnectedOne(handleId, list);
    }

private:
    const HandleBuffer& handle_;
};

} // namespace

// The store is built in both modes, but with optLiteModeNoDB at 1 the parser gets null instead;
// this is settled once, when the driver is made.
struct LinkDriver::Parts {
    Parts(FormCommunication& window, TrafficList& traffic)
        : store(shellState().words.handle),
          progress(shellState().words, shellState().link, window, &window),
          parser(shellState().words, shellState().link,
                 ReplyParserSinks{window, &bufferView,
                                  appSettings().optLiteModeNoDB == 1 ? nullptr : &store,
                                  shellState().log},
                 progress, [&window] { return window.MSComm1().CommPort(); }),
          timer(shellState().words, shellState().link,
                LinkTimerParts{window.MSComm1(), systemClock(), window.List2(), window, traffic,
                               &window, shellState().log, parser, progress}) {}

    // Members are built in the order declared here: the parser takes the store, buffer view and
    // progress, and the timer takes the parser, so each must stay below what it uses.
    ProgramConnectedHandleStore store;
    BufferViewProxy bufferView;
    LoadProgress progress;
    ReplyParser parser;
    LinkTimer timer;
};

LinkDriver::LinkDriver(FormCommunication& window, TrafficList& traffic)
    : parts_(std::make_unique<Parts>(window, traffic)) {
    // The connection ends with the window, its context; the lambda also uses this, so the driver
    // must live as long as Timer2 can fire.
    QObject::connect(window.Timer2, &QTimer::timeout, &window, [this, &window] {
        const LinkTimer::Tick tick = parts_->timer.Timer2_Timer();
        if (!tick.timerEnabled) {
            window.Timer2->stop();
        } else {
            // Setting the interval of a running QTimer restarts its count, so the wait is measured
            // from the end of the engine's work.
            window.Timer2->setInterval(tick.nextIntervalMs);
        }
        // Calling start() on a running timer would begin its wait again, so a scan already ticking
        // is left alone.
        if (tick.startPortScan && !window.Timer1->isActive()) {
            window.Timer1->start();
        }
    });
}

// Defaulted here because unique_ptr needs the complete Parts to delete it, and the header only
// declares it.
LinkDriver::~LinkDriver() = default;

} // namespace lokmar
