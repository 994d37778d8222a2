#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lokmar {

// Turns SIGTERM and SIGINT into a call on the GUI thread, so that a termination request
// closes the program through the same road as closing its window, between two events and
// never in the middle of a file write. Once it is destroyed, both signals are ignored.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // The first thing main does: a termination request that arrives before the handler exists
    // waits for it (blocked, then delivered) instead of killing the process.
    static void HoldUntilHandled();

    TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void drain();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace lokmar
