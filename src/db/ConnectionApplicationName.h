#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// The program's database sessions carry an application_name that names their program folder,
// so that the server's session list tells the program's sessions apart from the web
// application's (they log in with one role), and one instance from another.

// How every such name begins: an instance of the program is a session whose name begins so.
inline constexpr std::string_view kProgramApplicationNamePrefix = "LokmarUtilities ";

// The longest application_name the server keeps (a longer one is cut there).
inline constexpr std::size_t kApplicationNameLimit = 63;

// "LokmarUtilities " and the folder, when it fits the limit and is printable ASCII (the server
// keeps no other byte). Otherwise the folder's tail after "...", other bytes shown as "?", and
// " #" with eight hexadecimal digits of a hash of the whole folder, so that two folders still
// get two names.
std::string ProgramApplicationName(std::string_view programFolder);

// The name every connection made from now on carries (PgConnection); empty: none is sent.
void UseConnectionApplicationName(std::string name);
std::string ConnectionApplicationName();

} // namespace lokmar
