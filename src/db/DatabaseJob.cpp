#include "db/DatabaseJob.h"

#include "db/DbWorker.h"

namespace lokmar {

DatabaseJobRunner RunJobsHere(std::function<std::string()> connectionString) {
    return [connectionString = std::move(connectionString)](const DatabaseJob& job,
                                                            const DatabaseJobDone& done) {
        std::exception_ptr failure;
        try {
            PgConnection connection(connectionString());
            job(connection);
        } catch (...) {
            failure = std::current_exception();
        }
        if (done) {
            done(failure);
        }
    };
}

DatabaseJobRunner RunJobsOn(DbWorker& worker) {
    return [&worker](DatabaseJob job, DatabaseJobDone done) {
        worker.enqueue([job = std::move(job)](DbSession& session) { job(session.connection()); },
                       std::move(done));
    };
}

} // namespace lokmar
