/*
 * Turns a job runner into a table access whose work runs on the connection the runner hands in.
 */
#include "web/RequestTableAccess.h"

namespace lokmar {

RequestTableAccess AccessTableThrough(RequestTable& table, DatabaseJobRunner runner) {
    return [&table, runner = std::move(runner)](std::function<void(RequestTable&)> work,
                                                std::function<void(std::exception_ptr)> done) {
        runner(
            [&table, work = std::move(work)](PgConnection& connection) {
                // Destroyed even when work throws, so the loan ends with the job.
                const RequestTable::Lent lent(table, connection);
                work(table);
            },
            std::move(done));
    };
}

} // namespace lokmar
