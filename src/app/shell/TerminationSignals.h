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
    TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void drain();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace lokmar
