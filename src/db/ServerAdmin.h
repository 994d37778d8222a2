#pragma once

#include <functional>
#include <set>
#include <string>

#include "db/DBConnectSettings.h"

namespace lokmar {

// The database wizard's work on the server itself, through a maintenance login that may create
// databases and roles. Each routine opens one connection by the administration rule and returns
// the empty text on success, otherwise the error text of the database module.

// Shows a text in a message box with one OK button; the caller returns once it is closed.
using MessageSink = std::function<void(const std::string& text)>;

// Empty when the connection opens and its table catalogue can be read. On failure it first
// shows the driver text and the connection string with its password masked, then returns the
// error text (tail ", myDBConnect").
std::string myDBConnect(const DbLogin& login, const MessageSink& show);

// "," + each database name, "/", "," + each role name, in the server's order (",d1,d2/,r1"); or
// the error text (tail ", myDBgetDatabases").
std::string myDBgetDatabases(const DbLogin& login);

// Why newRole cannot be the application's login role, as the wizard shows it on its page of the
// database and login role; empty when it can. Refused: a name beginning with "pg_" (any case),
// which the server keeps for its built-in roles (pg_execute_server_program runs commands as the
// server's account), an existing role of that name that cannot log in (a group role), and an
// existing role with more rights than the application needs (ExcessLoginRoleRight), whose
// password would otherwise go to the web application. The maintenance login becomes a member
// of the role it gives the database to and stays one, so such a role would hand it that role's
// rights. A failed connection gives its error text (tail ", myDBCheckLoginRole").
std::string myDBCheckLoginRole(const DbLogin& login, const std::string& newRole);

// The databases that one wizard run has created itself: only these may be dropped again when
// the run's Apply is repeated.
using CreatedDatabases = std::set<std::string>;

// Creates the database newDatabase owned by the login role newRole (created with newPassword
// when missing; dropped and created again when recreateRole >= 1). A database of that name
// (whatever its upper and lower case) that this run did not create is never dropped: the call
// returns an error text instead. The password reaches the server only as a SCRAM verifier. A
// maintenance login that is not yet a member of newRole (one with CREATEDB CREATEROLE but no
// superuser right) is made one first, or the server would not give newRole the database. A role
// myDBCheckLoginRole refuses is refused here too, with its text, before anything is done.
// Tail of the error text ",myDBSchema".
std::string myDBSchema(const DbLogin& login, const std::string& newDatabase,
                       const std::string& newRole, const std::string& newPassword,
                       short recreateRole, CreatedDatabases& createdThisRun);

} // namespace lokmar
