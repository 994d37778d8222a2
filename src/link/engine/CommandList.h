#pragma once

#include <cstddef>
#include <string>

namespace lokmar {

// The outbound command queue List2 as the link timer drains it: CommandQueueItem texts
// ("T0400:<11><02>710100<03><0D><0A>"), first in first out.
class CommandList {
public:
    virtual ~CommandList() = default;
    virtual std::size_t size() const = 0;
    bool empty() const { return size() == 0; }
    virtual std::string front() const = 0;
    virtual void popFront() = 0;
    // The heartbeat item goes straight into the list, not through SendDirectCmd.
    virtual void append(const std::string& item) = 0;
    virtual void clear() = 0;
};

} // namespace lokmar
