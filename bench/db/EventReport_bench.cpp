// The event report of a large month: a million events in tbevent, all of one month, reported
// into a CSV file and moved into a cache folder, as the web application's setReport asks.
// Reports the time and, as counters, the growth of the process's peak resident memory during
// the report (VmHWM reset before it through /proc/self/clear_refs) and the file's size.
//
// Starts a private server with tests/db/pg-start.sh unless LOKMAR_PG_STATE names the state
// file of a running one. LOKMAR_REPORT_EVENTS sets the number of events (default 1000000).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchDatabase.h"
#include "db/EventReport.h"
#include "db/PgConnection.h"

namespace lokmar {
namespace {

namespace fs = std::filesystem;

long eventCount() {
    const char* given = std::getenv("LOKMAR_REPORT_EVENTS");
    return given ? std::atol(given) : 1000000;
}

// One line of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::atol(line.c_str() + key.size() + 1);
        }
    }
    throw std::runtime_error("no " + key + " in /proc/self/status");
}

// From here on VmHWM counts the peak from the present size.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct LargeMonth {
    BenchDatabase database;
    long events = eventCount();
    LargeMonth() {
        PgConnection connection(database.connectionString(), kAdministrationWaitLimits);
        connection.exec(
            {"INSERT INTO tbevent (event_id, event_time, event_type, description, "
             "extradata1, extradata2, extradata3) SELECT 'E' || n, '2013/04/' || "
             "lpad((1 + n % 28)::text, 2, '0') || ' ' || lpad((n % 86400 / 3600)::text, "
             "2, '0') || ':' || lpad((n % 3600 / 60)::text, 2, '0') || ':' || "
             "lpad((n % 60)::text, 2, '0'), 'Card Holder', 'Card ' || n || ' shown at "
             "rack door ' || (n % 40), 'zone ' || (n % 7), 'rack ' || (n % 13), NULL "
             "FROM generate_series(1, $1::integer) AS n",
             {std::to_string(events)}});
        connection.exec("ANALYZE tbevent");
    }
};

LargeMonth& largeMonth() {
    static LargeMonth month;
    return month;
}

void BM_EventReportOfALargeMonth(benchmark::State& state) {
    LargeMonth& month = largeMonth();
    const fs::path folder =
        fs::temp_directory_path() / ("lokmar-report-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "cache");
    long peakGrowthKb = 0;
    std::uintmax_t fileBytes = 0;
    for (auto _ : state) {
        const long before = statusKb("VmRSS");
        resetPeakMemory();
        const std::string result = EventReportCSV(
            month.database.connectionString(), (folder / "program").string(), "cardholder", "",
            "2013", "04", (folder / "cache").string(), std::nullopt, std::chrono::seconds(3600));
        peakGrowthKb = std::max(peakGrowthKb, statusKb("VmHWM") - before);
        if (result != "1setReport_success,Card Holder_201304.csv") {
            state.SkipWithError(result.c_str());
            break;
        }
        fileBytes = fs::file_size(folder / "cache/Card Holder_201304.csv");
    }
    fs::remove_all(folder);
    state.counters["events"] = static_cast<double>(month.events);
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(fileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EventReportOfALargeMonth)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
} // namespace lokmar

BENCHMARK_MAIN();
