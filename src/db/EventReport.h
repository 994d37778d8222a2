#pragma once

#include "core/FileAccount.h"
#include "db/StatementStop.h"

#include <chrono>
#include <optional>
#include <string>

namespace lokmar {

// The event report of the web application's setReport request: the events of one or two kinds
// (request words "cardholder", "mastercard", "handle", or an event type as it stands) of a year,
// a month of every year, a month of a year, or of all time, from tbevent and then from the
// monthly archive tables in month order, newest first within each table. Written as CSV (every
// field quoted, quotes doubled, CR LF lines and one more CR LF at the end) into
// folder/<kinds><suffix>.csv as the rows arrive (read in batches, so memory stays the same for
// any month), then moved into cacheFolder, where it replaces a file of that name in one rename:
// no trash, and no folder is made outside the two folders.
//
// Results: "1setReport_success," + file name once the file holding this run's rows is in
// cacheFolder; "0," when no event matched (no file is written); rows written + "," + reason on a
// failure, the partial file then staying in folder. Words that cannot become part of a file name
// ("/", "\", "..", CR, LF, NUL), a year of other than four digits and a month of other than two
// are refused with "0," + reason before anything is read or written. The events are read on a
// connection of its own to the database of connectionString. The reads together may take
// timeLimit, counted from acceptedAt (the request's acceptance; the report may have waited for
// its turn since): a report that passes it (the event tables locked by another session, say)
// fails with the reason "The report passed its time limit of <n> s", one that finds it passed
// before it began fails at once with "The report could not start within its time limit of <n> s".
// A stop (the program closing) cancels the statement running and fails the report with the
// stop's reason.
// The file is the program's account's alone (0600) from its first byte; in cacheFolder it is
// given to reader when there is one (the web server's workers under another account, as a
// backup is), and a file that cannot be given is removed (the result says so).
std::string
EventReportCSV(const std::string& connectionString, const std::string& Folder,
               const std::string& TypeA, const std::string& TypeB, const std::string& Year,
               const std::string& Month, const std::string& cacheFolder,
               const std::optional<Account>& reader = std::nullopt,
               std::chrono::seconds timeLimit = std::chrono::seconds(120),
               std::chrono::steady_clock::time_point acceptedAt = std::chrono::steady_clock::now(),
               StatementStop* stop = nullptr);

// The event type a request word stands for; any other word stays as it is.
std::string EventTypeOfWord(const std::string& word);

// The report's file name without folder ("Card Holder_201304.csv", "Handle__all.csv").
std::string EventReportFileName(const std::string& typeA, const std::string& typeB,
                                const std::string& year, const std::string& month);

} // namespace lokmar
