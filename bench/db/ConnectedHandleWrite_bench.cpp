// One full write of the connected handle as the synchronisation does it after a complete read:
// the tbhandle_connected row and the 55 card links (slots 0-54), one batch. Measured on a
// connection of its own per write (the login's share reported), through ExecuteSQLNow, on the
// kept connection of a DbSession, and through the database thread (DbWorker) the program's
// mirror uses, from giving the job to its outcome.
//
// Starts a private server with tests/db/pg-start.sh unless LOKMAR_PG_STATE names the state
// file of a running one.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchDatabase.h"
#include "db/DbSession.h"
#include "db/DbWorker.h"
#include "db/ExecuteSQLNow.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"

namespace lokmar {
namespace {

BenchDatabase& benchDatabase() {
    static BenchDatabase database;
    return database;
}

std::string twoHex(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The batch of one full write: the row with all fourteen columns, then every card link.
SqlBatch fullConnectedHandleWrite() {
    const std::string handleId = "0123456789ABCDEF";
    std::string cardData;
    std::string masterCard;
    SqlBatch links;
    for (int slot = 0; slot <= 54; ++slot) {
        char card[9];
        std::snprintf(card, sizeof card, "%08X", 0x1A2B0000u + static_cast<unsigned>(slot));
        (slot < 50 ? cardData : masterCard) += (slot == 0 || slot == 50 ? "" : ",");
        (slot < 50 ? cardData : masterCard) += card;
        links.push_back({std::string("INSERT INTO ") +
                             (slot < 50 ? "linkcardtohandle" : "linkmastertohandle") +
                             " (card_id, handle_id, card_address) VALUES ($1, $2, $3)",
                         {card, handleId, twoHex(slot)}});
    }
    SqlBatch batch{
        {"DELETE FROM tbhandle_connected", {}},
        {"INSERT INTO tbhandle_connected (handle_id, field_data_2, field_data_3, field_data_4, "
         "field_data_5, field_data_6, field_data_7, field_data_8, field_data_9, field_data_10, "
         "field_data_11, sensor_mode, master_card, card_data) "
         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
         {handleId, "MiFARE", "TKV-40 Handle", "SN0000000012345", "Rack door 12", "front", "Zone A",
          "Rack 12", "2013/04/01 10:00", "731590731590", "11,01", "01", masterCard, cardData}},
        {"DELETE FROM linkcardtohandle WHERE handle_id = $1", {handleId}},
        {"DELETE FROM linkmastertohandle WHERE handle_id = $1", {handleId}},
    };
    batch.insert(batch.end(), links.begin(), links.end());
    return batch;
}

void BM_FullConnectedHandleWrite(benchmark::State& state) {
    const std::string connectionString = benchDatabase().connectionString();
    const SqlBatch batch = fullConnectedHandleWrite();
    double connectSeconds = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PgConnection connection(connectionString);
        const auto connected = std::chrono::steady_clock::now();
        connection.execBatch(batch);
        const auto done = std::chrono::steady_clock::now();
        connectSeconds += std::chrono::duration<double>(connected - start).count();
        totalSeconds += std::chrono::duration<double>(done - start).count();
    }
    state.counters["connect_share"] = connectSeconds / totalSeconds;
    state.counters["connect_ms"] =
        benchmark::Counter(connectSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullConnectedHandleWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The same through ExecuteSQLNow, the path the program takes.
void BM_ExecuteSQLNowFullWrite(benchmark::State& state) {
    const std::string connectionString = benchDatabase().connectionString();
    const SqlBatch batch = fullConnectedHandleWrite();
    for (auto _ : state) {
        if (ExecuteSQLNow(batch, connectionString) != 1) {
            state.SkipWithError("ExecuteSQLNow failed");
            break;
        }
    }
}
BENCHMARK(BM_ExecuteSQLNowFullWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

constexpr PgWaitLimits kBenchLimits{std::chrono::milliseconds(2000),
                                    std::chrono::milliseconds(3000)};

// The same on one kept connection, as the mirror's writers now run.
void BM_KeptConnectionFullWrite(benchmark::State& state) {
    const std::string connectionString = benchDatabase().connectionString();
    const SqlBatch batch = fullConnectedHandleWrite();
    DbSession session([&] { return connectionString; }, RetryBackoff(), kBenchLimits);
    session.connection(); // the login, once
    for (auto _ : state) {
        session.connection().execBatch(batch);
    }
}
BENCHMARK(BM_KeptConnectionFullWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Through the database thread: from giving the job to its outcome on the giver's thread.
void BM_DatabaseThreadFullWrite(benchmark::State& state) {
    const std::string connectionString = benchDatabase().connectionString();
    const SqlBatch batch = fullConnectedHandleWrite();
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> outcomes;
    DbWorker worker([&] { return connectionString; },
                    [&](std::function<void()> outcome) {
                        std::lock_guard lock(mutex);
                        outcomes.push_back(std::move(outcome));
                        posted.notify_all();
                    },
                    RetryBackoff(), kBenchLimits);
    for (auto _ : state) {
        bool failed = false;
        worker.enqueue([&batch](DbSession& session) { session.connection().execBatch(batch); },
                       [&failed](std::exception_ptr failure) { failed = failure != nullptr; });
        std::unique_lock lock(mutex);
        posted.wait(lock, [&] { return !outcomes.empty(); });
        for (auto& outcome : outcomes) {
            outcome();
        }
        outcomes.clear();
        if (failed) {
            state.SkipWithError("the write failed");
            break;
        }
    }
}
BENCHMARK(BM_DatabaseThreadFullWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace
} // namespace lokmar

BENCHMARK_MAIN();
