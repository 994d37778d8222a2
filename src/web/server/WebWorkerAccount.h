#pragma once

// Apache serves no pages as root. When the program runs as root, the web server's workers (and
// with them PHP) take the account that owns the program folder; when root owns it, the
// system's account for web server workers, www-data, and nobody (which other daemons share)
// only where there is no www-data. The web application's files that only they may read are
// given to that account. The service script applies the same rule when it starts the server.

#include "core/FileAccount.h"

#include <optional>
#include <string>

namespace lokmar {

// The accounts tried, in this order, for the workers of a program folder that root owns.
inline constexpr const char* kSharedWorkerAccounts[] = {"www-data", "nobody"};

// Nothing when the program does not run as root (the workers run as the program's own user),
// or when the account cannot be found.
std::optional<Account> WebWorkerAccount(const std::string& programFolder);

} // namespace lokmar
