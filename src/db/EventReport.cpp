#include "db/EventReport.h"

#include "core/AtomicFile.h"
#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/PrivateFiles.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "db/StatementStop.h"
#include "db/Utf8Text.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lokmar {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kEventWords{{
    {"cardholder", "Card Holder"},
    {"mastercard", "Administrator Card Holder"},
    {"handle", "Handle"},
}};

bool AllDigits(const std::string& text, std::size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool UnfitForFileName(const std::string& word) {
    return word.find_first_of(std::string("/\\\r\n\0", 5)) != std::string::npos ||
           word.find("..") != std::string::npos;
}

// Why the request cannot be served, or nothing.
std::optional<std::string> Refusal(const std::string& typeA, const std::string& typeB,
                                   const std::string& year, const std::string& month) {
    if (UnfitForFileName(typeA) || UnfitForFileName(typeB)) {
        return "Report type holds a character a file name cannot take";
    }
    if (!year.empty() && !AllDigits(year, 4)) {
        return "Year must be four digits";
    }
    if (!month.empty() && !AllDigits(month, 2)) {
        return "Month must be two digits";
    }
    return std::nullopt;
}

// The pattern event_time must match; times read "YYYY/MM/DD HH:NN:SS". Empty: any time.
std::string TimePattern(bool typeAGiven, const std::string& year, const std::string& month) {
    const std::string yearLead = typeAGiven ? "" : "%";
    if (!year.empty() && !month.empty()) {
        return yearLead + year + "/" + month + "/%";
    }
    if (!year.empty()) {
        return yearLead + year + "/%";
    }
    if (!month.empty()) {
        return "%/" + month + "/%";
    }
    return {};
}

// The time the report's reads may take together: each statement gets what is left of it as the
// server's statement_timeout, so the server ends a read that waits for a lock when the time is
// up, and the client waits no longer than the whole time either.
class ReportDeadline {
public:
    ReportDeadline(std::chrono::seconds limit, std::chrono::steady_clock::time_point from)
        : limit_(limit), end_(from + limit) {}

    std::chrono::milliseconds left() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            end_ - std::chrono::steady_clock::now());
    }
    // The next statement's limit; throws when no time is left.
    void limit(PgConnection& connection) const {
        const std::chrono::milliseconds remaining = left();
        if (remaining.count() <= 0) {
            throw std::runtime_error(passed());
        }
        connection.exec({"SELECT set_config('statement_timeout', $1, false)",
                         {std::to_string(remaining.count())}});
    }
    // Why the report failed: a read cancelled once the time is up failed for the time limit, one
    // the program stopped failed for the program's reason.
    std::string reason(const std::exception& error, const StatementStop* stop) const {
        if (stop && stop->stopped()) {
            return stop->reason();
        }
        return left().count() <= 0 ? passed() : error.what();
    }

private:
    std::string passed() const {
        return "The report passed its time limit of " + std::to_string(limit_.count()) + " s";
    }

    std::chrono::seconds limit_;
    std::chrono::steady_clock::time_point end_;
};

// The report's selection, for tbevent or one archive table.
class EventSelection {
public:
    EventSelection(PgConnection& connection, const std::string& typeA, const std::string& typeB,
                   const std::string& year, const std::string& month)
        : def_(*FindBaseTable("tbevent")) {
        // Every value is read as its UTF-8 digits and converted here, so a character without a
        // Latin-1 form ("€") costs only itself, not the whole report.
        for (const auto& column : def_.columns) {
            columns_ +=
                (columns_.empty() ? "" : ", ") + Utf8HexOf(connection.quoteIdentifier(column.name));
        }
        std::vector<std::string> conditions;
        std::string kinds;
        for (const std::string* type : {&typeA, &typeB}) {
            if (!type->empty()) {
                params_.emplace_back(*type);
                kinds += (kinds.empty() ? "" : " OR ") + std::string("event_type = $") +
                         std::to_string(params_.size());
            }
        }
        if (!kinds.empty()) {
            conditions.push_back("(" + kinds + ")");
        }
        const std::string pattern = TimePattern(!typeA.empty(), year, month);
        if (!pattern.empty()) {
            params_.emplace_back(pattern);
            conditions.push_back("event_time ILIKE $" + std::to_string(params_.size()));
        }
        for (const auto& condition : conditions) {
            where_ += (where_.empty() ? " WHERE " : " AND ") + condition;
        }
    }

    const TableDef& columns() const { return def_; }

    // The table's events in batches: a month of a million events never sits in memory whole,
    // and every batch's read gets what is left of the report's time.
    template <typename Sink>
    void stream(PgConnection& connection, const std::string& table, const ReportDeadline& deadline,
                Sink&& sink) const {
        connection.exec("BEGIN READ ONLY");
        deadline.limit(connection);
        connection.exec({"DECLARE event_report NO SCROLL CURSOR FOR SELECT " + columns_ + " FROM " +
                             connection.quoteIdentifier(table) + where_ +
                             " ORDER BY event_time DESC",
                         params_});
        for (;;) {
            deadline.limit(connection);
            const PgResult batch =
                connection.exec("FETCH " + std::to_string(kBatchRows) + " FROM event_report");
            if (batch.rows() == 0) {
                break;
            }
            sink(batch);
        }
        connection.exec("COMMIT");
    }

private:
    static constexpr int kBatchRows = 2000;

    const TableDef& def_;
    std::string columns_;
    std::string where_;
    std::vector<std::optional<std::string>> params_;
};

// Names of the archive tables to read, in month order.
std::vector<std::string> ArchiveTableList(PgConnection& connection, const std::string& year,
                                          const std::string& month) {
    // "_" of the prefix is a LIKE wildcard of its own; year and month are digits only.
    std::string pattern = "tbevent\\_%";
    if (!year.empty() && !month.empty()) {
        pattern += year + month;
    } else if (!year.empty()) {
        pattern = "tbevent\\_" + year + "__";
    } else if (!month.empty()) {
        pattern += month;
    }
    const PgResult rows = connection.exec(
        {"SELECT tablename FROM pg_catalog.pg_tables WHERE tablename ILIKE $1 "
         "AND schemaname = ANY (pg_catalog.current_schemas(false)) ORDER BY tablename",
         {pattern}});
    std::vector<std::string> names;
    for (int row = 0; row < rows.rows(); ++row) {
        names.push_back(rows.value(row, 0));
    }
    if (!year.empty() && month.empty()) {
        // Only the twelve months of that year count, not any name that fits the pattern.
        std::erase_if(names, [&](const std::string& name) {
            const std::string monthPart = name.substr(name.size() - 2);
            return !AllDigits(monthPart, 2) || monthPart < "01" || monthPart > "12";
        });
    }
    return names;
}

std::string CsvField(const std::string& value) {
    std::string field = "\"";
    for (char c : value) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + "\"";
}

// The CSV file, opened at its first line and appended to; "rows" counts the event lines. Every
// write, the flush to disk and the close are checked: on a full disk the report is a failure,
// never a success with a file that holds nothing.
class CsvReport {
public:
    explicit CsvReport(std::string path) : path_(std::move(path)) {}

    void write(const PgResult& result, const TableDef& def) {
        for (int row = 0; row < result.rows(); ++row) {
            if (!out_) {
                open(def);
            }
            std::string line;
            bool marked = false;
            for (int column = 0; column < result.columns(); ++column) {
                line += (column ? "," : "") + CsvField(fieldText(result, row, column, marked));
            }
            if (marked) {
                // The event stays in the report, its foreign characters as "?"; the log says so.
                TrapError("mDatabaseServer", "EventReportCSVError",
                          std::to_string(kDbErrorNumber) + ":Characters outside Latin-1 written " +
                              "as \"?\" in the event " + Utf8HexToLogText(result.value(row, 0)));
            }
            put(line + "\r\n");
            ++rows_;
        }
    }

    void finish() {
        if (!out_) {
            return;
        }
        put("\r\n");
        flush();
        const bool synced = ::fsync(out_.get()) == 0;
        const bool closed = ::close(out_.release()) == 0;
        if (!synced || !closed) {
            fail();
        }
    }

    int rows() const { return rows_; }

private:
    // A value as the program's Latin-1 text; a character without a Latin-1 form becomes "?" and
    // sets marked.
    static std::string fieldText(const PgResult& result, int row, int column, bool& marked) {
        if (result.isNull(row, column)) {
            return "";
        }
        const std::string hex = result.value(row, column);
        if (const std::optional<std::string> text = Utf8HexToLatin1(hex)) {
            return *text;
        }
        marked = true;
        return Utf8HexToLatin1Marked(hex);
    }

    static constexpr std::size_t kBufferSize = 64 * 1024;

    [[noreturn]] void fail() const {
        throw std::runtime_error("The report file cannot be written");
    }
    void open(const TableDef& def) {
        // The events are the program's data: the file is its account's alone from the first
        // byte (also a file an earlier run left under that name, whose mode O_TRUNC keeps).
        out_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!out_ || ::fchmod(out_.get(), 0600) != 0) {
            fail();
        }
        std::string header;
        for (const auto& column : def.columns) {
            header += (header.empty() ? "" : ",") + CsvField(std::string(column.name));
        }
        put(header + "\r\n");
    }
    void put(const std::string& text) {
        pending_ += text;
        if (pending_.size() >= kBufferSize) {
            flush();
        }
    }
    void flush() {
        if (!WriteAllBytes(out_.get(), pending_)) {
            fail();
        }
        pending_.clear();
    }

    std::string path_;
    UniqueFd out_;
    std::string pending_;
    int rows_ = 0;
};

// Replaces the cache folder's copy by the new file, given to reader when there is one, as a
// backup is; empty once the new file is there, otherwise why not.
std::string MoveIntoCache(const std::string& path, const std::string& cacheFolder,
                          const std::string& name, const std::optional<Account>& reader) {
    const std::string target = cacheFolder + "/" + name;
    // The web server's start makes the folder; a report only keeps it unlisted.
    if (FileExists(cacheFolder, true) && !MakeReachByNameFolder(cacheFolder, reader)) {
        return "The web server's cache folder could not be kept from other accounts";
    }
    if (!ReplaceFileByMove(path, target)) {
        return "The report could not be moved into the web server's cache folder";
    }
    if (reader && !GiveFileTo(target, *reader)) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return "The report could not be given to the web server's workers";
    }
    return {};
}

} // namespace

std::string EventTypeOfWord(const std::string& word) {
    for (const auto& [request, type] : kEventWords) {
        if (word == request) {
            return std::string(type);
        }
    }
    return word;
}

std::string EventReportFileName(const std::string& typeA, const std::string& typeB,
                                const std::string& year, const std::string& month) {
    std::string suffix;
    if (!year.empty()) {
        suffix = "_" + year + month;
    } else {
        suffix = month.empty() ? "__all" : "_yyyy" + month;
    }
    return EventTypeOfWord(typeA) + EventTypeOfWord(typeB) + suffix + ".csv";
}

std::string EventReportCSV(const std::string& connectionString, const std::string& Folder,
                           const std::string& TypeA, const std::string& TypeB,
                           const std::string& Year, const std::string& Month,
                           const std::string& cacheFolder, const std::optional<Account>& reader,
                           std::chrono::seconds timeLimit,
                           std::chrono::steady_clock::time_point acceptedAt, StatementStop* stop) {
    const std::string typeA = EventTypeOfWord(TypeA);
    const std::string typeB = EventTypeOfWord(TypeB);
    if (const auto refusal = Refusal(typeA, typeB, Year, Month)) {
        return "0," + *refusal;
    }
    const std::string name = EventReportFileName(TypeA, TypeB, Year, Month);
    const std::string path = Folder + "/" + name;
    const ReportDeadline deadline(timeLimit, acceptedAt);
    if (deadline.left().count() <= 0) {
        return "0,The report could not start within its time limit of " +
               std::to_string(timeLimit.count()) + " s";
    }
    CsvReport report(path);
    std::string result;
    try {
        PgConnection connection(connectionString,
                                {kAdministrationWaitLimits.connect, deadline.left()});
        std::optional<StatementStop::Watch> watched;
        if (stop) {
            watched.emplace(*stop, connection);
        }
        const EventSelection selection(connection, typeA, typeB, Year, Month);
        const auto write = [&](const PgResult& batch) { report.write(batch, selection.columns()); };
        selection.stream(connection, "tbevent", deadline, write);
        deadline.limit(connection);
        for (const auto& table : ArchiveTableList(connection, Year, Month)) {
            selection.stream(connection, table, deadline, write);
        }
        report.finish();
        if (report.rows() == 0) {
            return "0,";
        }
        const std::string notMoved = MoveIntoCache(path, cacheFolder, name, reader);
        if (notMoved.empty()) {
            return "1setReport_success," + name;
        }
        result = std::to_string(report.rows()) + "," + notMoved;
    } catch (const std::exception& error) {
        result = std::to_string(report.rows()) + "," + deadline.reason(error, stop);
    }
    TrapError("mDatabaseServer", "EventReportCSVError",
              std::to_string(kDbErrorNumber) + ":" + result);
    return result;
}

} // namespace lokmar
