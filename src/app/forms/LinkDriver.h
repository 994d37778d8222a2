#pragma once

#include <memory>

namespace lokmar {

class FormCommunication;
class TrafficList;

// The main window's link timer Timer2: each tick runs the link engine (send, resend, receive,
// reply parser) and applies what the tick asks of the timers.
class LinkDriver {
public:
    LinkDriver(FormCommunication& window, TrafficList& traffic);
    ~LinkDriver();
    LinkDriver(const LinkDriver&) = delete;
    LinkDriver& operator=(const LinkDriver&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lokmar
