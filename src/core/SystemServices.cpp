#include "core/SystemServices.h"

#include "platform/AsciiCase.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lokmar {

std::string BrowserAddressFor(const std::string& address) {
    const std::string url =
        StartsWithIgnoringAsciiCase(address, "http") ? address : "http://" + address;
    // Only web addresses: a file:, javascript: or other scheme never reaches the opener.
    if (!StartsWithIgnoringAsciiCase(url, "http://") &&
        !StartsWithIgnoringAsciiCase(url, "https://")) {
        return {};
    }
    return url;
}

bool OpenBrowser(const std::string& address, BrowserFailure onFailure) {
    std::string url = BrowserAddressFor(address);
    if (url.empty()) {
        return false;
    }
    // xdg-open's own words say why it failed; they are read from a pipe, not left on a terminal.
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    UniqueFd readEnd(pipeEnds[0]);
    UniqueFd writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), url.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    writeEnd.reset();
    // xdg-open may stay until the browser returns; it is awaited off the caller's thread.
    std::thread([child, url, output = std::move(readEnd), onFailure = std::move(onFailure)] {
        std::string said;
        char buffer[512];
        for (ssize_t got; (got = ::read(output.get(), buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            if (said.size() < 4096)
                said.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (succeeded || !onFailure)
            return;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
            said.pop_back();
        onFailure("no browser could open " + url + " (xdg-open: " +
                  (said.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : said) +
                  ")");
    }).detach();
    return true;
}

namespace {

// The standard offset is the smaller of the winter and summer offsets of this year. glibc's
// `timezone` is not enough: zones whose winter time is recorded as negative daylight saving
// would report their summer offset as standard.
long StandardUtcOffsetSeconds() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    auto offsetOn = [&today](int month) {
        std::tm probe{};
        probe.tm_year = today.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 15;
        probe.tm_hour = 12;
        probe.tm_isdst = -1;
        const std::time_t at = std::mktime(&probe);
        std::tm local{};
        localtime_r(&at, &local);
        return local.tm_gmtoff;
    };
    return std::min(offsetOn(0), offsetOn(6));
}

} // namespace

int GetGmtOffsetHours() {
    const double hours = static_cast<double>(StandardUtcOffsetSeconds()) / 3600.0;
    if (!std::isfinite(hours)) {
        return -99;
    }
    double rounded = std::round(hours);
    if (std::fabs(hours - std::trunc(hours)) == 0.5) {
        rounded = 2.0 * std::round(hours / 2.0); // halves go to the even neighbour
    }
    return static_cast<int>(rounded);
}

} // namespace lokmar
