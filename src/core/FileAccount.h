#pragma once

// Files handed from the program to another account's process (the web server's workers when
// the program runs as root): given to that account, for its eyes only.

#include <string>

namespace lokmar {

struct Account {
    unsigned uid = 0;
    unsigned gid = 0;
};

// The file (never a link put in its place) given to account with mode 0600; true when it is
// theirs now.
bool GiveFileTo(const std::string& path, const Account& account);

} // namespace lokmar
