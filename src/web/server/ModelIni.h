#pragma once

// Model.ini: the web application's database settings, in the Models folder of the document
// root. Five lines, each ending CR LF, and one more CR LF at the end of the file:
// "db_user = ", "db_password = ", "db_database = ", "db_port = " with the values of
// DBConnectSettings exactly as they stand, and "gmt = " with the UTC offset in whole hours.

#include "web/server/WebWorkerAccount.h"

#include <optional>
#include <string>

namespace lokmar {

struct DBConnectSettings;

std::string ModelIniText(const DBConnectSettings& settings, int gmtOffsetHours);

// Writes the file (folders created) readable by its owner only: the program's user, or reader
// when given (the web server's workers when the program runs as root). An empty path writes
// nothing. False, logged, when it cannot be written; the old file then stays.
bool CreateModelForWWW(const std::string& path, const DBConnectSettings& settings,
                       const std::optional<Account>& reader);

} // namespace lokmar
