#pragma once

#include <string>
#include <vector>

namespace lokmar {

// The table check on the connection string stored in section `section` of DBConnect.ini: true
// exactly when all twelve required tables exist. Any failure on the way (no server, wrong
// login, malformed string) answers false; nothing is shown or logged here. whyNot (when given)
// receives the reason of a false answer: the server's own message, or the tables missing.
bool CheckRequiredTablesForSection(const std::string& section, const std::string& dbConnectIniPath,
                                   std::string* whyNot = nullptr);

// The same check on a connection string; tablesFound (when given) receives the names of the
// tables the database holds.
bool CheckRequiredTablesOn(const std::string& connectionString,
                           std::vector<std::string>* tablesFound = nullptr,
                           std::string* whyNot = nullptr);

// The text a failed check adds after the program's own message: "Reason: " and the reason.
std::string TableCheckReasonLine(const std::string& whyNot);

} // namespace lokmar
