#pragma once

#include <string>

#include "db/PgConnection.h" // DbError

namespace lokmar {

// Emptying and tidying of tables on fixed occasions, each on a connection of its own with
// ConnectionString of dbConnectSettings(). Rows are counted first; the deletes of the tables
// that hold rows run as one batch (one transaction) at the end.

// Empties every table but tblogin and tbconnection_status; returns "". Traps nothing: a
// database failure (also the missing database of the utility identity) throws DbError to the
// caller, which decides what to show.
std::string CleanUpDB();

// Empties tbhandle_connected and tbcomlog. "" on success; on failure logs and returns
// "InitialDBonConnectedError=" + number + "," + description + ",SQL=" + the statement prepared
// last.
std::string InitialDBonConnected();
// The same two tables emptied on a connection the caller keeps; throws DbError (its text ends
// with ",SQL=" and the statement prepared last) and logs nothing.
void EmptyTablesOnConnect(PgConnection& connection);

// Delete the link rows whose card holder (tbuser, resp. tbmaster) or handle (tbhandle) no longer
// exists. "" on success, else "<name>Error=" + number + "," + description.
std::string DoCleanUpUserLinkToHandle();
std::string DoCleanUpMasterLinkToHandle();

// Delete the card holders of tbuser, resp. tbmaster, marked for deletion (to_be_delete '1')
// whose card no link row holds. "" on success, else "<name>Error=" + number + "," + description.
std::string DoCleanUpUserToBeDeleted();
std::string DoCleanUpMasterToBeDeleted();
// The same on a connection the caller keeps.
std::string DoCleanUpUserToBeDeleted(PgConnection& connection);
std::string DoCleanUpMasterToBeDeleted(PgConnection& connection);

} // namespace lokmar
