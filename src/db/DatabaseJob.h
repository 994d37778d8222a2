#pragma once

#include "db/PgConnection.h"

#include <exception>
#include <functional>
#include <string>

namespace lokmar {

class DbWorker;

// Statements the window's thread gives away. A job runs on a connection the runner chooses; its
// outcome (no exception when it ran) comes back on the giver's thread. Jobs given to one runner
// run in the order they were given.
using DatabaseJob = std::function<void(PgConnection&)>;
using DatabaseJobDone = std::function<void(std::exception_ptr)>;
using DatabaseJobRunner = std::function<void(DatabaseJob, DatabaseJobDone)>;

// The text a job's failure leaves in the log: empty when the job ran, or when its failure repeats
// an outage already reported.
std::string FailureToLog(const std::exception_ptr& failure);

// For a caller that may wait (tests, tools): each job at once, on a connection of its own,
// and its outcome told before the call returns.
DatabaseJobRunner RunJobsHere(std::function<std::string()> connectionString,
                              PgWaitLimits limits = kAdministrationWaitLimits);

// On the worker's thread and its kept connection; a job that meets an outage fails (its giver
// tries again on its next turn).
DatabaseJobRunner RunJobsOn(DbWorker& worker);

} // namespace lokmar
