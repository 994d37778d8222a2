#pragma once

// Small operating-system services: the browser and the time zone.

#include <functional>
#include <string>

namespace lokmar {

// Opens address in the user's default browser through xdg-open (never through a shell). An
// address that does not begin with "http" (any case) gets "http://" in front; what then is not
// an http:// or https:// address is refused. True when xdg-open could be started. When xdg-open
// ends without success (no browser, "no method available"), onFailure receives the reason: on a
// thread of its own, once xdg-open has ended.
using BrowserFailure = std::function<void(const std::string& why)>;
bool OpenBrowser(const std::string& address, BrowserFailure onFailure = {});

// The address OpenBrowser would open, or "" when it refuses it.
std::string BrowserAddressFor(const std::string& address);

// Hours east of UTC of the machine's standard time (without daylight saving, so the same in
// summer), rounded to the nearest whole hour, halves to even (UTC+5:30 gives 6, UTC+10:30
// gives 10); -99 when the time zone cannot be read.
int GetGmtOffsetHours();

} // namespace lokmar
