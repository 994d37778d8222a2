#pragma once

#include "sim/HandleResponder.h"
#include "sim/HandleState.h"
#include "sim/PseudoTerminal.h"

#include "platform/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace lokmar::sim {

using SimClock = std::chrono::steady_clock;

// Misbehaviour on demand. Everything applies to each reply until changed.
struct Faults {
    std::chrono::milliseconds latency{0}; // before a reply is written
    bool silent = false;                  // answer nothing at all
    std::set<std::string> silentCodes;    // answer nothing to these command codes ("71", "1B")
    bool splitReply = false;              // write each reply in two parts
    std::size_t splitAt = 0;              // bytes in the first part; 0 = half
    std::chrono::milliseconds splitGap{50};
    bool shortFieldReply = false;   // 26-byte field reply: the single byte 0x10 for "10"
    bool wrongRepeatedCode = false; // "00" where the reply repeats its code
    std::string noiseBefore;        // bytes in the same write, before the reply
    std::string noiseAfter;         // bytes in the same write, after the reply
    std::string secondLine;         // a further line in the same write (two lines, one write)
    std::string clockStatus = "90"; // status answered to the clock setting ("90" = accepted)
};

struct ReceivedFrame {
    SimClock::time_point at; // when its last byte was read
    std::string bytes;       // the whole line as received, up to and including LF
    bool answered = false;   // a reply was scheduled for it
};

struct SentWrite {
    SimClock::time_point at;
    std::string bytes;
};

// A handle on the far side of a pseudo-terminal. It links "com<port>" in the given dosdevices
// folder to its slave, so the program opens it as that port, and answers every command frame
// from its state, on its own thread. All members are safe to call from any thread.
class SimulatedHandle {
public:
    SimulatedHandle(std::filesystem::path dosdevicesFolder, int portNumber,
                    HandleState initial = {});
    ~SimulatedHandle(); // stops and removes its link
    SimulatedHandle(const SimulatedHandle&) = delete;
    SimulatedHandle& operator=(const SimulatedHandle&) = delete;

    void start();
    void stop();
    bool running() const;

    int portNumber() const { return portNumber_; }
    const std::filesystem::path& slavePath() const { return pty_.slavePath(); }
    const std::filesystem::path& linkPath() const { return linkPath_; }

    HandleState state() const;
    void setState(HandleState state);
    void updateState(const std::function<void(HandleState&)>& change);
    void presentCard(const std::string& card);

    Faults faults() const;
    void setFaults(Faults faults);
    void updateFaults(const std::function<void(Faults&)>& change);

    void send(const std::string& bytes); // written now, unasked (noise, a stray line)

    std::vector<ReceivedFrame> received() const;
    std::vector<SentWrite> sent() const;
    // Waits until at least count frames were received; false on timeout.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForSent(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearLogs();

private:
    void run(const std::stop_token& stop);
    void wake() const;
    void readFromMaster();
    void handleLine(const std::string& line, SimClock::time_point at);
    void schedule(SimClock::time_point at, std::string bytes);
    void writeDue();
    int pollTimeoutMs() const;
    void linkPort();
    void unlinkPort() noexcept;

    PseudoTerminal pty_;
    UniqueFd wakeFd_;
    std::filesystem::path linkPath_;
    int portNumber_;
    std::string rxBuffer_; // owned by the thread

    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    HandleState state_;
    Faults faults_;
    std::map<std::pair<SimClock::time_point, std::uint64_t>, std::string> outbox_;
    std::uint64_t outboxSequence_ = 0;
    std::vector<ReceivedFrame> received_;
    std::vector<SentWrite> sent_;

    std::jthread thread_;
};

// Bytes as readable text: 0x21-0x7E as themselves, every other byte as "<XX>".
std::string showBytes(std::string_view bytes);

} // namespace lokmar::sim
