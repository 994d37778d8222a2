/*
 * Runs queued jobs on one background thread. Callers append under mutex_; run() works on the head
 * of jobs_ with the mutex released and hands each outcome to post_. The mutex also guards
 * stopping_ and givenConnectionString_, and wake_ signals both new work and the stop.
 */
#include "db/DbWorker.h"

#include "core/ErrorTrap.h"

#include <algorithm>

namespace lokmar {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The shortest wait before a job that met an outage is tried again.
constexpr std::chrono::milliseconds kRetryStep{250};

bool isUnreachable(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DbUnreachable&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// thread_ is declared last, so run() starts only once the other members it reads are built.
DbWorker::DbWorker(std::function<std::string()> connectionString, Post post, RetryBackoff backoff,
                   PgWaitLimits limits)
    : post_(std::move(post)), connectionString_(std::move(connectionString)), backoff_(backoff),
      limits_(limits), thread_([this] { run(); }) {}

DbWorker::~DbWorker() {
    stop();
}

void DbWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The destructor calls stop() again after an explicit stop; the thread is then no longer
    // joinable and the join is skipped.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DbWorker::enqueue(Work work, Done done, WhileUnreachable retry) {
    give({std::move(work), std::move(done), retry, nullptr});
}

void DbWorker::enqueueUntilDone(Work work, Done done, Done waiting) {
    give({std::move(work), std::move(done), WhileUnreachable::WaitAndRetry, std::move(waiting)});
}

void DbWorker::give(Job job) {
    // Called before the lock is taken, so the caller's function never runs with mutex_ held.
    std::string connectionString = connectionString_();
    {
        std::lock_guard lock(mutex_);
        givenConnectionString_ = std::move(connectionString);
        if (!stopping_ && jobs_.size() < kMostWaiting) {
            jobs_.push_back(std::move(job));
            wake_.notify_all();
            return;
        }
    }
    tell(job.done, std::make_exception_ptr(DbUnreachable(
                       "Too many database writes are waiting; this one was dropped", false)));
}

void DbWorker::tell(const Done& to, std::exception_ptr outcome) {
    if (to) {
        post_([to, outcome] { to(outcome); });
    }
}

std::size_t DbWorker::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void DbWorker::run() {
    // The error log has one writer, the giver's thread: what a job traps is written there.
    const TrapsCollected traps(
        [this](std::string_view module, std::string_view tag, std::string_view message) {
            post_([module = std::string(module), tag = std::string(tag),
                   message = std::string(message)] { TrapError(module, tag, message); });
        });
    DbSession session(
        [this] {
            std::lock_guard lock(mutex_);
            return givenConnectionString_;
        },
        backoff_, limits_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // stopping, nothing left
        }
        // The reference stays valid while unlocked: push_back on a deque moves no element, and
        // only this thread pops.
        Job& job = jobs_.front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            job.work(session);
        } catch (...) {
            failure = std::current_exception();
        }
        // Must come before nextTry() is read below, since a dropped connection counts as a failure
        // for the back-off.
        session.forgetIfBroken();
        lock.lock();
        // Once stopping_ is set, an unreachable job falls through and is reported as failed, so
        // the queue drains.
        if (failure && job.retry == WhileUnreachable::WaitAndRetry && !stopping_ &&
            isUnreachable(failure)) {
            // The job stays first; the ones behind it wait for it.
            if (!job.waited) {
                job.waited = true;
                // post_ is called with mutex_ held here, so it must queue the function; running it
                // at once would deadlock on pending().
                tell(job.waiting, failure);
            }
            const auto now = SteadyClock::now();
            // A back-off due in 100 ms still waits 250 ms; one due in 2 s waits the 2 s.
            const auto nextTry = std::max(session.backoff().nextTry(), now + kRetryStep);
            wake_.wait_until(lock, nextTry, [this] { return stopping_; });
            continue;
        }
        // Taken off the queue before its outcome is posted, so pending() no longer counts it when
        // done runs.
        Job finished = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        tell(finished.done, failure);
        lock.lock();
    }
}

} // namespace lokmar
