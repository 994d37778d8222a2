// handle-sim: a simulated handle on a pseudo-terminal, for trying the program by hand.
//   handle-sim --dosdevices <folder> --port <n> [--id <handle ID>] [--latency <ms>]
// Links "com<n>" in the folder to the pseudo-terminal, prints every frame received and every
// write sent, and runs until interrupted (Ctrl-C or SIGTERM).
#include "sim/SimulatedHandle.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <string>

using namespace lokmar::sim;

namespace {

int usage() {
    std::cerr << "usage: handle-sim --dosdevices <folder> --port <1-255> [--id <text>] "
                 "[--latency <ms>]\n";
    return 2;
}

std::optional<int> integer(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        options[argv[i]] = argv[i + 1];
    }
    const auto port = integer(options["--port"]);
    const auto latency = integer(options.count("--latency") ? options["--latency"] : "0");
    if (argc % 2 == 0 || options["--dosdevices"].empty() || !port || *port < 1 || *port > 255 ||
        !latency) {
        return usage();
    }

    // Block the signals before the simulator's thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    HandleState state;
    if (options.count("--id")) {
        state.setField(0, options["--id"]);
    }
    SimulatedHandle handle(options["--dosdevices"], *port, state);
    handle.updateFaults([&](Faults& f) { f.latency = std::chrono::milliseconds(*latency); });
    handle.start();
    std::cout << "COM" << *port << " " << handle.linkPath().string() << " -> "
              << handle.slavePath().string() << std::endl;

    const auto started = SimClock::now();
    const auto since = [&](SimClock::time_point at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at - started).count();
    };
    std::size_t shownReceived = 0;
    std::size_t shownSent = 0;
    const timespec poll{0, 100'000'000};
    while (sigtimedwait(&stopSignals, nullptr, &poll) < 0) {
        const auto received = handle.received();
        for (; shownReceived < received.size(); ++shownReceived) {
            const auto& frame = received[shownReceived];
            std::cout << since(frame.at) << " ms rx " << showBytes(frame.bytes)
                      << (frame.answered ? "" : "  (no reply)") << '\n';
        }
        const auto sent = handle.sent();
        for (; shownSent < sent.size(); ++shownSent) {
            std::cout << since(sent[shownSent].at) << " ms tx " << showBytes(sent[shownSent].bytes)
                      << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
