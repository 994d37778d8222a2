// Wall times of the real program: from its start to the main window's load, and of the full
// poll of a handle, each against what it cannot go below.
#include "RoadFolder.h"

#include <benchmark/benchmark.h>

namespace lokmar {
namespace {

using namespace road;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 100;    // optCmdResponseTime1 and 2 of the run
constexpr int kPollFrames = 72; // MaxCardAddress 54
constexpr int kPerFrameGapMs = 100;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Start of the program to StartOK = 1, which the main window writes at the end of its load.
void BM_StartupToMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
        const std::string restart = folder.file("Restart/Restart.ini");
        const auto started = Clock::now();
        folder.start();
        const bool loaded =
            waitFor([&] { return ReadIniValue("Restart", "StartOK", restart) == "1"; }, 60s);
        const auto shown = Clock::now();
        if (!loaded) {
            state.SkipWithError("the main window never loaded");
            return;
        }
        state.SetIterationTime(millisecondsBetween(started, shown) / 1000.0);
        folder.stop();
    }
}
BENCHMARK(BM_StartupToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the write of the poll's first frame to the handle's reply to its last, with every frame
// answered at once; the floor is each frame's waiting time plus 100 ms.
void BM_FullPoll(benchmark::State& state) {
    for (auto _ : state) {
        RoadFolder folder(
            std::map<std::string, std::string>{{"optLiteModeNoDB", "1"},
                                               {"optCmdResponseTime1", std::to_string(kWaitMs)},
                                               {"optCmdResponseTime2", std::to_string(kWaitMs)}});
        sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
        handle.start();
        folder.start();
        if (!waitFor([&] { return fullReadAt(receivedFrames(handle), 0).has_value(); }, 90s)) {
            state.SkipWithError("no full poll");
            return;
        }
        const std::vector<sim::ReceivedFrame> received = handle.received();
        const std::size_t first = *fullReadAt(receivedFrames(handle), 0);
        const auto begin = received[first].at;
        const auto lastAsked = received[first + kPollFrames - 1].at;
        Clock::time_point lastAnswered = lastAsked;
        for (const sim::SentWrite& write : handle.sent()) {
            if (write.at >= lastAsked) {
                lastAnswered = write.at;
                break;
            }
        }
        const double wall = millisecondsBetween(begin, lastAnswered);
        const double floor = kPollFrames * (kWaitMs + kPerFrameGapMs);
        state.SetIterationTime(wall / 1000.0);
        state.counters["floor_ms"] = floor;
        state.counters["wall_over_floor"] = wall / floor;
        folder.stop();
    }
}
BENCHMARK(BM_FullPoll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace lokmar
