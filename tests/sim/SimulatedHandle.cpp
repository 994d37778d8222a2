/*
 * Plays a handle behind a pseudo-terminal. One thread polls the master and an eventfd, cuts the
 * input into lines, lets answerCommand work on the state and puts the replies, bent by the faults,
 * into an outbox ordered by due time, from which it writes them. State, faults, outbox and logs
 * are shared with callers under one mutex; the receive buffer belongs to the thread alone. The
 * port link exists from construction, but nothing is answered before start().
 */
#include "sim/SimulatedHandle.h"

#include <array>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lokmar::sim {
namespace {

const std::string frameStart("\x11\x02");
const std::string frameEnd("\x03\r\n");

// The command body of a line: from the last DC1 STX (a handle resynchronises there, so bytes
// before it are dropped) to the ETX before CR LF; nullopt when the line is no frame.
std::optional<std::string> commandBody(const std::string& line) {
    if (line.size() < frameEnd.size() ||
        line.compare(line.size() - frameEnd.size(), frameEnd.size(), frameEnd) != 0) {
        return std::nullopt;
    }
    // For 11 02 "710100" 03 CR LF, 11 bytes, the start is found at 0, the body begins at 2 and is
    // 11 - 3 - 2 = 6 bytes long.
    const auto start = line.rfind(frameStart, line.size() - frameEnd.size());
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const auto bodyStart = start + frameStart.size();
    return line.substr(bodyStart, line.size() - frameEnd.size() - bodyStart);
}

} // namespace

std::string showBytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // A plain char may be negative, which would spoil both the range check and the table
        // index. A blank, 0x20, lies outside the range and becomes <20>.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x21 && byte <= 0x7E) {
            text += c;
        } else {
            text += {'<', hex[byte >> 4], hex[byte & 0xF], '>'};
        }
    }
    return text;
}

SimulatedHandle::SimulatedHandle(fs::path dosdevicesFolder, int portNumber, HandleState initial)
    : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      linkPath_(std::move(dosdevicesFolder) / ("com" + std::to_string(portNumber))),
      portNumber_(portNumber), state_(std::move(initial)) {
    if (!wakeFd_) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    linkPort();
}

SimulatedHandle::~SimulatedHandle() {
    stop();
    unlinkPort();
}

// Replaces any older link of that name in one step, so a port never points nowhere.
void SimulatedHandle::linkPort() {
    fs::create_directories(linkPath_.parent_path());
    // Process id and slave name keep simulators that share the folder from using the same
    // temporary name. It lies in the same folder as the link so that the rename can replace the
    // link in one step.
    const fs::path temporary = linkPath_.parent_path() /
                               (".com" + std::to_string(portNumber_) + "." +
                                std::to_string(::getpid()) + "." + slavePath().filename().string());
    fs::remove(temporary);
    fs::create_symlink(slavePath(), temporary);
    fs::rename(temporary, linkPath_);
}

void SimulatedHandle::unlinkPort() noexcept {
    std::error_code error;
    // Another simulator may have taken over the name since; the link is removed only while it
    // still points to our own slave.
    if (fs::read_symlink(linkPath_, error) == slavePath() && !error) {
        fs::remove(linkPath_, error);
    }
}

void SimulatedHandle::start() {
    if (thread_.joinable()) {
        return;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void SimulatedHandle::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        // With an empty outbox the thread sleeps in poll without a timeout and would not notice
        // the stop request, so join would wait forever.
        wake();
        thread_.join();
    }
}

bool SimulatedHandle::running() const {
    return thread_.joinable();
}

void SimulatedHandle::wake() const {
    const std::uint64_t one = 1;
    // The result can be ignored: if the counter is too full to take one more, the descriptor is
    // readable already and poll returns anyway.
    [[maybe_unused]] const auto ignored = ::write(wakeFd_.get(), &one, sizeof one);
}

HandleState SimulatedHandle::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void SimulatedHandle::setState(HandleState state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

void SimulatedHandle::updateState(const std::function<void(HandleState&)>& change) {
    std::lock_guard lock(mutex_);
    // The callback runs with the mutex held, so it must not call a member that locks it, such as
    // state() or send().
    change(state_);
}

void SimulatedHandle::presentCard(const std::string& card) {
    updateState([&](HandleState& s) { s.lastPresentedCard = card; });
}

Faults SimulatedHandle::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimulatedHandle::setFaults(Faults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

void SimulatedHandle::updateFaults(const std::function<void(Faults&)>& change) {
    std::lock_guard lock(mutex_);
    change(faults_);
}

void SimulatedHandle::send(const std::string& bytes) {
    {
        std::lock_guard lock(mutex_);
        // The lock ends before the wake-up, since the woken thread needs it at once to work out
        // its next timeout.
        schedule(SimClock::now(), bytes);
    }
    wake();
}

std::vector<ReceivedFrame> SimulatedHandle::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<SentWrite> SimulatedHandle::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

bool SimulatedHandle::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The count is that of the log, so it starts again from zero after clearLogs().
    return logChanged_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool SimulatedHandle::waitForSent(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return sent_.size() >= count; });
}

void SimulatedHandle::clearLogs() {
    std::lock_guard lock(mutex_);
    received_.clear();
    sent_.clear();
}

// Called with the mutex held.
void SimulatedHandle::schedule(SimClock::time_point at, std::string bytes) {
    // The sequence number keeps entries with the same due time apart and in the order they were
    // scheduled.
    outbox_.emplace(std::make_pair(at, outboxSequence_++), std::move(bytes));
}

void SimulatedHandle::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::array<pollfd, 2> fds{{{pty_.masterFd(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs());
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the counter; otherwise poll would return at once in every round.
            [[maybe_unused]] const auto ignored = ::read(wakeFd_.get(), &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            readFromMaster();
        }
        // Runs after the reading, so a reply without latency goes out in the same round and needs
        // no wake-up.
        writeDue();
    }
}

int SimulatedHandle::pollTimeoutMs() const {
    std::lock_guard lock(mutex_);
    if (outbox_.empty()) {
        return -1;
    }
    const auto wait = outbox_.begin()->first.first - SimClock::now();
    if (wait <= SimClock::duration::zero()) {
        return 0;
    }
    // Round up, so that a wake-up never comes before the write is due.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void SimulatedHandle::readFromMaster() {
    char buffer[512];
    // The master is non-blocking, so the loop ends when nothing is left to read instead of
    // hanging.
    for (;;) {
        const ssize_t got = ::read(pty_.masterFd(), buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        rxBuffer_.append(buffer, static_cast<std::size_t>(got));
    }
    const auto now = SimClock::now();
    // An unfinished line stays in the buffer until its LF arrives: "A\nB" hands over "A\n" and
    // keeps "B". Lines completed by one round of reading share one time.
    for (auto lf = rxBuffer_.find('\n'); lf != std::string::npos; lf = rxBuffer_.find('\n')) {
        const std::string line = rxBuffer_.substr(0, lf + 1);
        rxBuffer_.erase(0, lf + 1);
        handleLine(line, now);
    }
}

void SimulatedHandle::handleLine(const std::string& line, SimClock::time_point at) {
    std::lock_guard lock(mutex_);
    ReceivedFrame frame{at, line, false};
    const auto body = commandBody(line);
    // A silenced command never reaches answerCommand, so it leaves the state unchanged too; it is
    // still logged below, as are lines that are no frame.
    const bool silenced =
        body && (faults_.silent || faults_.silentCodes.count(body->substr(0, 2)) != 0);
    if (body && !silenced) {
        const ReplyShape shape{faults_.shortFieldReply, faults_.wrongRepeatedCode,
                               faults_.clockStatus};
        if (const auto reply = answerCommand(*body, state_, shape)) {
            const std::string payload =
                faults_.noiseBefore + *reply + faults_.secondLine + faults_.noiseAfter;
            const auto due = at + faults_.latency;
            if (faults_.splitReply && payload.size() > 1) {
                // Both parts always hold at least one byte. With splitAt 0, or one not below the
                // size, 27 bytes are cut at 27 / 2 = 13, and the other 14 follow after splitGap.
                const std::size_t cut = faults_.splitAt > 0 && faults_.splitAt < payload.size()
                                            ? faults_.splitAt
                                            : payload.size() / 2;
                schedule(due, payload.substr(0, cut));
                schedule(due + faults_.splitGap, payload.substr(cut));
            } else {
                schedule(due, payload);
            }
            frame.answered = true;
        }
    }
    received_.push_back(std::move(frame));
    logChanged_.notify_all();
}

void SimulatedHandle::writeDue() {
    std::unique_lock lock(mutex_);
    while (!outbox_.empty() && outbox_.begin()->first.first <= SimClock::now()) {
        std::string& bytes = outbox_.begin()->second;
        const ssize_t written = ::write(pty_.masterFd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The port's queue is full (nobody reads); try again shortly.
            const auto key = outbox_.begin()->first;
            // bytes refers into the map entry, so the text is moved out, and the key copied,
            // before the entry is erased.
            auto rest = std::move(bytes);
            outbox_.erase(outbox_.begin());
            outbox_.emplace(std::make_pair(key.first + std::chrono::milliseconds(10), key.second),
                            std::move(rest));
            return;
        }
        // Logs what the port took in this one write, so a reply accepted in pieces gives several
        // entries.
        sent_.push_back({SimClock::now(), bytes.substr(0, static_cast<std::size_t>(written))});
        logChanged_.notify_all();
        if (static_cast<std::size_t>(written) < bytes.size()) {
            // The rest stays at the front of the outbox and is tried again in the next turn of the
            // loop.
            bytes.erase(0, static_cast<std::size_t>(written));
        } else {
            outbox_.erase(outbox_.begin());
        }
    }
}

} // namespace lokmar::sim
