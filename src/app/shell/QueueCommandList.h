#pragma once

#include "link/engine/CommandList.h"
#include "link/queue/CommandQueue.h"

namespace lokmar {

// The main window's queue List2 as the link timer drains it.
class QueueCommandList final : public CommandList {
public:
    explicit QueueCommandList(CommandQueue& queue) : queue_(queue) {}
    std::size_t size() const override { return queue_.size(); }
    std::string front() const override { return queue_.empty() ? std::string() : *queue_.head(); }
    void popFront() override { queue_.takeHead(); }
    void append(const std::string& item) override { queue_.append(item); }
    void clear() override { queue_.clear(); }

private:
    CommandQueue& queue_;
};

} // namespace lokmar
