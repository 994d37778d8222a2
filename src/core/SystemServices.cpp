#include "core/SystemServices.h"

#include <cmath>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lokmar {
namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string BrowserAddressFor(const std::string& address) {
    const std::string url = StartsWithNoCase(address, "http") ? address : "http://" + address;
    // Only web addresses: a file:, javascript: or other scheme never reaches the opener.
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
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

int GetGmtOffsetHours() {
    ::tzset();
    // timezone: seconds west of UTC of the standard time, daylight saving left out.
    const double biasMinutes = static_cast<double>(::timezone) / 60.0;
    const double hours = -biasMinutes / 60.0;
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
