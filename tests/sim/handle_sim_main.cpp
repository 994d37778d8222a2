// handle-sim: a simulated handle on a pseudo-terminal, for trying the program by hand.
//   handle-sim --dosdevices <folder> --port <n> [--id <handle ID>] [--latency <ms>]
//              [--fields "04=Rack door A;06=Zone1"] [--slots "0=12345678;7=00000001"]
// Fields are named by their hexadecimal number, slots by their decimal number.
// Links "com<n>" in the folder to the pseudo-terminal, prints every frame received and every
// write sent, and runs until interrupted (Ctrl-C or SIGTERM). It prints what the handle holds
// on SIGUSR1 and once more at its end, so a change the program wrote can be checked.
#include "sim/SimulatedHandle.h"

#include <algorithm>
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
                 "[--latency <ms>] [--fields \"NN=text;...\"] [--slots \"n=card;...\"]\n";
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

// "a=b;c=d" as its pairs; false when a piece has no "=".
bool pairs(const std::string& text, std::map<std::string, std::string>& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string piece = text.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            return false;
        }
        out[piece.substr(0, equals)] = piece.substr(equals + 1);
        start = end + 1;
    }
    return true;
}

// Fields and slots of the starting state from --fields and --slots.
bool fillState(std::map<std::string, std::string>& options, HandleState& state) {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> slots;
    if (!pairs(options["--fields"], fields) || !pairs(options["--slots"], slots)) {
        return false;
    }
    for (const auto& [number, value] : fields) {
        char* end = nullptr;
        const long field = std::strtol(number.c_str(), &end, 16);
        if (number.empty() || *end != '\0' || field < 0 || field >= HandleFieldCount) {
            return false;
        }
        state.setField(static_cast<int>(field), value);
    }
    for (const auto& [number, card] : slots) {
        const auto slot = integer(number);
        if (!slot || *slot >= HandleSlotCount || card.size() != SlotLength) {
            return false;
        }
        state.slots[static_cast<std::size_t>(*slot)] = card;
    }
    return true;
}

// Everything the handle holds, fields by their hexadecimal number without the blanks around
// them, and the slots that hold a card.
void printState(const HandleState& state) {
    static const char* const kHex = "0123456789ABCDEF";
    std::cout << "state:\n";
    for (int field = 0; field < HandleFieldCount; ++field) {
        std::cout << "  field 0" << kHex[field] << " \"" << state.fieldText(field) << "\"\n";
    }
    for (int slot = 0; slot < HandleSlotCount; ++slot) {
        const std::string& card = state.slots[static_cast<std::size_t>(slot)];
        if (card != EmptySlot) {
            std::cout << "  slot " << slot << " " << card << '\n';
        }
    }
    std::cout << "  other slots empty (FFFFFFFF)\n"
              << "  door sensor type " << state.sensorType << ", detection "
              << state.sensorDetection << ", administrator mode " << state.adminMode
              << ", motor parameter " << state.motorParameter << ", clock "
              << (state.clock.empty() ? "never set" : state.clock) << ", last presented card "
              << state.lastPresentedCard << std::endl;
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
    sigset_t handledSignals = stopSignals;
    sigaddset(&handledSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &handledSignals, nullptr);

    HandleState state;
    if (options.count("--id")) {
        state.setField(0, options["--id"]);
    }
    if (!fillState(options, state)) {
        return usage();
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
    for (int signal = 0; signal != SIGINT && signal != SIGTERM;
         signal = sigtimedwait(&handledSignals, nullptr, &poll)) {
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
        if (signal == SIGUSR1) {
            printState(handle.state());
        }
        std::cout.flush();
    }
    printState(handle.state());
    return 0;
}
