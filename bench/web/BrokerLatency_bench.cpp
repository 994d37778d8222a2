// How fast the web application's requests are answered: the real program in the manager
// identity with the simulated handle and a private PostgreSQL; the test client sends 100
// checkConn requests one after the other and measures insert-to-answer latency. The broker
// serves one request per one-second tick, so the latency lies between 0 and 1 s plus the
// tick's work. Reports the median, the 95th percentile and the answers per second.
#include "BenchDatabase.h"
#include "ManagerFolder.h"
#include "WebClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace lokmar {
namespace {

using namespace road;

void BM_CheckConnLatency(benchmark::State& state) {
    BenchDatabase db;
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    WriteDbConnect(folder, db.server.login(db.name), db.connectionString());
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();
    test::WebClient client(db.connectionString());
    const std::string connected = "checkConn_success,connected," + kHandleId;
    if (!waitFor([&] { return client.Ask("checkConn,,") == connected; }, 120s)) {
        state.SkipWithError("the handle was not connected");
        return;
    }
    constexpr int kRequests = 100;
    std::vector<double> latencies;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i) {
            const auto sent = std::chrono::steady_clock::now();
            const std::string answer = client.Ask("checkConn,,", 30s);
            latencies.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
            if (answer != connected) {
                state.SkipWithError(("unexpected answer: " + answer).c_str());
                return;
            }
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_s"] = latencies[latencies.size() / 2];
    state.counters["p95_s"] = latencies[latencies.size() * 95 / 100];
    state.counters["answers_per_s"] = static_cast<double>(latencies.size()) / total;
    folder.stop();
}
BENCHMARK(BM_CheckConnLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace lokmar

BENCHMARK_MAIN();
