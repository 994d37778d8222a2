/*
 * Gives database jobs a place to run, either at once on a fresh connection or in a DbWorker's
 * queue, and turns a job's failure into log text.
 */
#include "db/DatabaseJob.h"

#include "db/DbWorker.h"

namespace lokmar {

std::string FailureToLog(const std::exception_ptr& failure) {
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return IsRepeatedDbOutage(error) ? std::string() : std::string(error.what());
    } catch (...) {
        return "Unknown error";
    }
}

DatabaseJobRunner RunJobsHere(std::function<std::string()> connectionString, PgWaitLimits limits) {
    return [connectionString = std::move(connectionString), limits](const DatabaseJob& job,
                                                                    const DatabaseJobDone& done) {
        std::exception_ptr failure;
        try {
            PgConnection connection(connectionString(), limits);
            job(connection);
        } catch (...) {
            // A failure to connect is caught here too, so done hears of it just as it hears of a
            // failed job.
            failure = std::current_exception();
        }
        if (done) {
            done(failure);
        }
    };
}

DatabaseJobRunner RunJobsOn(DbWorker& worker) {
    // Only a reference is kept, so the worker must outlive the runner.
    return [&worker](DatabaseJob job, DatabaseJobDone done) {
        worker.enqueue([job = std::move(job)](DbSession& session) { job(session.connection()); },
                       std::move(done));
    };
}

} // namespace lokmar
