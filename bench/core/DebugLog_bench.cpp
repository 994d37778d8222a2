// Appending error-log entries into one hourly file must cost the same per entry whether the
// file holds a thousand entries or ten thousand.

#include "core/Clock.h"
#include "core/DebugLog.h"
#include "core/Ini.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lokmar;

// Every reading falls in the same hour, so every entry lands in one file.
class FixedClock final : public Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return {}; }
    LocalDateTime localNow() const override { return LocalDateTime{2026, 12, 5, 9, 7, 3, 0, 6}; }
};

const std::string kMessage = "Subscript out of range, SQL=SELECT * FROM tbhandle WHERE x = 1";

void SetPerEntry(benchmark::State& state, std::int64_t entries) {
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(entries),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The writer as the program runs it: entries appended to the hour file.
void BM_ErrorLogAppend(benchmark::State& state) {
    const auto entries = state.range(0);
    FixedClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempFolder folder;
        UseDebugLogFolder(folder.path().string(), clock);
        state.ResumeTiming();
        for (int counter = 1; counter <= entries; ++counter) {
            ErrorLogWriter(counter, "GeneralFunction", "CBytetoXXError", kMessage, 9999);
        }
        state.PauseTiming();
        UseDebugLogFolder("", systemClock());
        state.ResumeTiming();
    }
    SetPerEntry(state, entries);
}
BENCHMARK(BM_ErrorLogAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: one whole-file INI write per entry, as the profile functions do it.
void BM_ErrorLogRewritePerEntry(benchmark::State& state) {
    const auto entries = state.range(0);
    FixedClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempFolder folder;
        const std::string path = folder.file("2026120509_Debug.ini");
        state.ResumeTiming();
        for (int counter = 1; counter <= entries; ++counter) {
            WriteIniValue("Debug", DebugLogKey(clock.localNow(), counter),
                          DebugLogValue(9999, "GeneralFunction", "CBytetoXXError", kMessage), path);
        }
    }
    SetPerEntry(state, entries);
}
BENCHMARK(BM_ErrorLogRewritePerEntry)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
