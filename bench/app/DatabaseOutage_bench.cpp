// The handle link of the real program (manager identity) while its private PostgreSQL is
// frozen (SIGSTOP: connections open, nothing answers). The link timer runs on the window's
// thread, so the longest time without a frame reaching the simulated handle bounds the longest
// link tick. Measured over the same kind of run: a healthy stretch, then a frozen one in which
// the handle falls silent (loss, discovery asking the database) and comes back renamed.
// Reported: the longest gap while frozen (the iteration time), the longest gap while healthy,
// how long after its return the handle's full read began, and how long the mirror took to hold
// the new name after the thaw. The argument is the discovery interval after a loss: the roads'
// 1000 ms and the shipped 4000 ms.
#include "Catalogue.h"
#include "LinkPace.h"
#include "ManagerFolder.h"
#include "PrivateServer.h"
#include "RoadFolder.h"
#include "db/SchemaAdmin.h"

#include <benchmark/benchmark.h>

namespace lokmar {
namespace {

using namespace road;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_LongestLinkStallWhileDatabaseFrozen(benchmark::State& state) {
    for (auto _ : state) {
        test::PrivateServer server;
        if (myDBCreate(server.login()) != "") {
            state.SkipWithError("no database");
            return;
        }
        RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "0"},
                                                             {"optFirstTimeStart", "0"}});
        WriteIniValue("Application", "optConnectionDiscoverInterval",
                      std::to_string(state.range(0)), folder.file("Setting.ini"));
        WriteDbConnect(folder, server.login(), server.connectionString());
        sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
        handle.start();
        folder.start();
        const auto name = [&] {
            return test::QueryRows(server.connectionString(),
                                   "SELECT field_data_5 FROM tbhandle_connected");
        };
        if (!waitFor([&] { return name() == "Rack door A\n"; }, 90s)) {
            state.SkipWithError("the handle was never mirrored");
            return;
        }
        const auto healthyFrom = Clock::now();
        std::this_thread::sleep_for(15s);
        const auto frozenFrom = Clock::now();
        server.freeze();
        handle.updateFaults([](sim::Faults& f) { f.silent = true; });
        std::this_thread::sleep_for(8s);
        handle.updateState([](sim::HandleState& s) { s.setField(0x04, "Rack door B"); });
        const auto back = Clock::now();
        handle.updateFaults([](sim::Faults& f) { f.silent = false; });
        std::this_thread::sleep_until(frozenFrom + 40s);
        const auto thawed = Clock::now();
        server.thaw();
        const bool caughtUp = waitFor([&] { return name() == "Rack door B\n"; }, 90s);
        const auto caughtUpAt = Clock::now();

        const std::vector<sim::ReceivedFrame> frames = handle.received();
        const auto frozenGap = LongestFrameGap(frames, frozenFrom, thawed);
        state.SetIterationTime(std::chrono::duration<double>(frozenGap).count());
        state.counters["longest_gap_frozen_ms"] = ms(frozenGap);
        state.counters["longest_gap_healthy_ms"] =
            ms(LongestFrameGap(frames, healthyFrom, frozenFrom));
        state.counters["frames_frozen"] =
            static_cast<double>(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
                return f.at >= frozenFrom && f.at <= thawed;
            }));
        const auto readAgain = fullReadBegins(frames, back);
        state.counters["read_after_return_ms"] = readAgain ? ms(*readAgain - back) : -1;
        state.counters["catch_up_after_thaw_ms"] = caughtUp ? ms(caughtUpAt - thawed) : -1;
        folder.stop();
    }
}
BENCHMARK(BM_LongestLinkStallWhileDatabaseFrozen)
    ->Arg(1000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace lokmar
