#pragma once

// Apache serves no pages as root. When the program runs as root, the web server's workers (and
// with them PHP) take the account that owns the program folder, or nobody when root owns it;
// the web application's files that only they may read are given to that account. The service
// script applies the same rule when it starts the server.

#include "core/FileAccount.h"

#include <optional>
#include <string>

namespace lokmar {

// Nothing when the program does not run as root (the workers run as the program's own user),
// or when the account cannot be found.
std::optional<Account> WebWorkerAccount(const std::string& programFolder);

} // namespace lokmar
