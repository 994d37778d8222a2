#pragma once

#include "db/DbSession.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace lokmar {

// The database work of the window's thread, done on a thread of its own so that no wait for
// the server holds the window (and the handle link it drives). Jobs run one at a time in the
// order they were given, on one kept connection (DbSession) that belongs to the worker's
// thread. Each job's outcome goes back to the giver's thread through post, which runs the
// function given to it there (a queued call); so do the error log entries a job traps.
class DbWorker {
public:
    // The work of one job; it throws on failure.
    using Work = std::function<void(DbSession&)>;
    // What to do with the outcome, on the giver's thread: no exception when the job ran.
    using Done = std::function<void(std::exception_ptr)>;
    using Post = std::function<void(std::function<void()>)>;

    enum class WhileUnreachable {
        Fail,         // reported at once: the caller writes again later, or not at all
        WaitAndRetry, // kept at the head of the queue until the database answers, so that
                      // the writes after it keep their order. A statement sent just before the
                      // server stopped answering may still have run there: such a job must be
                      // one that can run twice (replace rows, never add them blindly)
    };

    // The most jobs that wait; a job given beyond it is refused (reported as failed).
    static constexpr std::size_t kMostWaiting = 4096;

    // connectionString is read on the giver's thread, each time a job is given.
    DbWorker(std::function<std::string()> connectionString, Post post, RetryBackoff backoff,
             PgWaitLimits limits);
    // Stops the thread: the jobs still waiting run once each, without waiting for a database
    // that does not answer; then the thread is joined.
    ~DbWorker();
    // The same, before the worker goes (its outcomes are posted by then); a job given afterwards
    // is refused.
    void stop();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    void enqueue(Work work, Done done, WhileUnreachable retry = WhileUnreachable::Fail);
    // A job kept until the database answers; waiting is told (on the giver's thread) the first
    // failure that made it wait.
    void enqueueUntilDone(Work work, Done done, Done waiting);

    // Jobs given and not yet finished (the one running included).
    std::size_t pending() const;

private:
    struct Job {
        Work work;
        Done done;
        WhileUnreachable retry;
        Done waiting;
        bool waited = false;
    };

    void give(Job job);
    void tell(const Done& to, std::exception_ptr outcome);

    void run();

    Post post_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Read on the giver's thread at each job given; the worker's session connects with the
    // copy taken last. The session (and its connection) is created, used and closed on the
    // worker's thread only.
    std::function<std::string()> connectionString_;
    std::string givenConnectionString_;
    RetryBackoff backoff_;
    PgWaitLimits limits_;
    std::thread thread_;
};

} // namespace lokmar
