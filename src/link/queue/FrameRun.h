#pragma once

#include <memory>
#include <string>

namespace lokmar {

// The frames that one web request sends to the handle it was checked against. They go out only
// while that handle is the one on the link; withdrawn, none of them goes out any more, and the
// request that owns them is answered fail with the reason.
class FrameRun {
public:
    explicit FrameRun(std::string handleId) : handleId_(std::move(handleId)) {}

    const std::string& handleId() const { return handleId_; }

    // The queue counts the run's frames in; the link counts each one out at its reply.
    void frameQueued() { ++unanswered_; }
    void frameAnswered() {
        if (unanswered_ > 0) {
            --unanswered_;
        }
    }
    bool allAnswered() const { return unanswered_ == 0; }

    // The first reason stays: it is the one that stopped the run.
    void withdraw(const std::string& reason) {
        if (reason_.empty()) {
            reason_ = reason.empty() ? std::string("withdrawn") : reason;
        }
    }
    bool withdrawn() const { return !reason_.empty(); }
    const std::string& withdrawnBecause() const { return reason_; }

    // Nothing of the run can happen any more: withdrawn, or every frame answered.
    bool over() const { return withdrawn() || allAnswered(); }

private:
    std::string handleId_;
    int unanswered_ = 0;
    std::string reason_;
};

using FrameRunPtr = std::shared_ptr<FrameRun>;

inline FrameRunPtr MakeFrameRun(std::string handleId) {
    return std::make_shared<FrameRun>(std::move(handleId));
}

} // namespace lokmar
