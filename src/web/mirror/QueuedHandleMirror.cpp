#include "web/mirror/QueuedHandleMirror.h"

#include "db/TableCleanUp.h"
#include "web/mirror/PgHandleMirrorStore.h"

#include <memory>

namespace lokmar {

namespace {

constexpr const char* kDiscovery = "FormCheckHandle";
constexpr const char* kSynchronisation = "FormDBControl";

// A step's writes that met a database that does not answer: the worker keeps the job and
// tries it again; the outcome of the try goes with it.
class MirrorWritesWaiting : public DbUnreachable {
public:
    MirrorWritesWaiting(const MirrorWriteFailure& failure, MirrorWriteOutcome outcome)
        : DbUnreachable(failure.message, !failure.repeat), outcome_(std::move(outcome)) {}
    const MirrorWriteOutcome& outcome() const { return outcome_; }

private:
    MirrorWriteOutcome outcome_;
};

MirrorWriteOutcome outcomeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MirrorWritesWaiting& waiting) {
        return waiting.outcome();
    } catch (const std::exception& error) {
        MirrorWriteOutcome outcome;
        outcome.failures.push_back(
            {"UpdateHandleConnectedDBError", error.what(), true, IsRepeatedDbOutage(error)});
        return outcome;
    }
}

} // namespace

QueuedHandleMirror::QueuedHandleMirror(DbWorker& worker, ErrorLog log)
    : worker_(worker), log_(std::move(log)) {}

void QueuedHandleMirror::know(Known known, const std::string& handleId) {
    known_ = known;
    knownId_ = handleId;
    ++generation_;
}

bool QueuedHandleMirror::KeepConnectedHandle(const std::string& handleId) {
    if (known_ == Known::Nothing) {
        askDatabase(handleId);
        throw DbUnreachable("The database has not answered yet", false);
    }
    if (known_ == Known::Handle && knownId_ == handleId) {
        // The handle stays where it is (state 6) as long as the table names it; the table is
        // still asked, behind the queued writes, so that a row the database lost is noticed.
        askDatabase(handleId);
        return true;
    }
    if (known_ == Known::Handle) {
        // The check itself is queued, so the table ends as answered here even if it held
        // something else.
        const unsigned generation = generation_ + 1;
        worker_.enqueueUntilDone(
            [handleId](DbSession& session) {
                PgHandleMirrorStore(session).KeepConnectedHandle(handleId);
            },
            [this, generation](std::exception_ptr failure) {
                if (failure) {
                    report(kDiscovery, "ChecktbHandleConnectedError", failure);
                    if (generation == generation_) {
                        know(Known::Nothing);
                    }
                }
            },
            [this](std::exception_ptr failure) {
                report(kDiscovery, "ChecktbHandleConnectedError", failure);
            });
        know(Known::Empty);
    }
    return false;
}

void QueuedHandleMirror::askDatabase(const std::string& handleId) {
    if (asking_) {
        return;
    }
    asking_ = true;
    const unsigned generation = generation_;
    auto kept = std::make_shared<bool>(false);
    worker_.enqueue(
        [handleId, kept](DbSession& session) {
            *kept = PgHandleMirrorStore(session).KeepConnectedHandle(handleId);
        },
        [this, handleId, kept, generation](std::exception_ptr failure) {
            asking_ = false;
            if (failure) {
                report(kDiscovery, "ChecktbHandleConnectedError", failure);
            } else if (generation == generation_) {
                know(*kept ? Known::Handle : Known::Empty, handleId);
            }
        });
}

MirrorWriteRunner QueuedHandleMirror::runner() {
    return [this](const MirrorWrites& writes, const HandleBuffer& image,
                  std::function<void()> handleRowStarting,
                  std::function<void(MirrorWriteOutcome)> done) {
        know(Known::Handle, image.HandleField[0]);
        const unsigned generation = generation_;
        auto stored = std::make_shared<MirrorWriteOutcome>();
        worker_.enqueueUntilDone(
            [writes, image, stored](DbSession& session) {
                PgHandleMirrorStore store(session);
                MirrorWriteOutcome outcome = RunMirrorWrites(store, writes, image, [] {});
                for (const MirrorWriteFailure& failure : outcome.failures) {
                    if (failure.unreachable) {
                        throw MirrorWritesWaiting(failure, std::move(outcome));
                    }
                }
                *stored = std::move(outcome);
            },
            [this, writes, generation, stored, handleRowStarting = std::move(handleRowStarting),
             done = std::move(done)](std::exception_ptr failure) {
                MirrorWriteOutcome outcome = failure ? outcomeOf(failure) : *stored;
                quietRepeatedRefusals(outcome);
                if (!outcome.rowStored && generation == generation_) {
                    know(Known::Nothing); // the table is as it was: ask it
                }
                if (writes.handleRow) {
                    handleRowStarting();
                }
                done(outcome);
            },
            [this](std::exception_ptr failure) {
                for (const MirrorWriteFailure& f : outcomeOf(failure).failures) {
                    if (!f.unreachable) {
                        log_(kSynchronisation, f.tag, f.message);
                    }
                }
            });
    };
}

// A refused write is tried again at the next tick (a finished read is written until it is
// stored): its refusal is logged once, until that writer gets through, as an outage is.
void QueuedHandleMirror::quietRepeatedRefusals(MirrorWriteOutcome& outcome) {
    std::set<std::string> refusedNow;
    for (MirrorWriteFailure& f : outcome.failures) {
        if (!f.unreachable) {
            f.repeat = f.repeat || refused_.count(f.tag) != 0;
            refusedNow.insert(f.tag);
        }
        f.repeat = f.repeat || f.unreachable; // the window's gate reports outages
    }
    // Without the row the writers after it did not run: what they met before still stands.
    if (outcome.rowStored) {
        refused_ = std::move(refusedNow);
    } else {
        refused_.merge(refusedNow);
    }
}

void QueuedHandleMirror::EmptyOnConnect() {
    know(Known::Empty);
    const unsigned generation = generation_;
    const auto failed = [this, generation](std::exception_ptr failure) {
        report("mFunctions", "InitialDBonConnectedError", failure);
        if (generation == generation_) {
            know(Known::Nothing);
        }
    };
    worker_.enqueueUntilDone([](DbSession& session) { EmptyTablesOnConnect(session.connection()); },
                             [failed](std::exception_ptr failure) {
                                 if (failure) {
                                     failed(failure);
                                 }
                             },
                             [this](std::exception_ptr failure) {
                                 report("mFunctions", "InitialDBonConnectedError", failure);
                             });
}

void QueuedHandleMirror::report(const char* owner, const char* tag,
                                const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // An outage is the window's gate's to report: the broker meets it within a second.
        if (!dynamic_cast<const DbUnreachable*>(&error)) {
            const auto* dbError = dynamic_cast<const DbError*>(&error);
            log_(owner, tag,
                 std::string(tag) + "=" + std::to_string(dbError ? dbError->number() : 0L) + "," +
                     error.what());
        }
    }
}

} // namespace lokmar
