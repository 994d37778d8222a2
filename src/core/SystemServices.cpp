#include "core/SystemServices.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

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

bool OpenBrowser(const std::string& address) {
    std::string url = BrowserAddressFor(address);
    if (url.empty()) {
        return false;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), url.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // xdg-open may stay until the browser returns; reap it without waiting here.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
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
