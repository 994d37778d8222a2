#pragma once

#include <string>

#include "db/DBConnectSettings.h"

namespace lokmar {

// The routines that build and check the program's tables for the database wizard. Each opens
// one connection by the administration rule, returns the empty text on success and the error
// text of the database module otherwise. The last argument of myDBCreate, myDBTest and
// myDBDataCheck has no effect.

// Letters of the tables the database lacks, "ABCDEFGHIJKL" for an empty one.
std::string MissingTableLetters(const DbLogin& login);

// Creates every base table the database lacks, in letter order, each with owner and comments.
std::string myDBCreate(const DbLogin& login, const std::string& unused = {});

// Empty when all twelve tables (or no ordinary table at all) are there; else
// "Error : Table [<name>] not found" for the first missing one in the check order.
std::string myDBTest(const DbLogin& login, const std::string& unused = {});

// clearAll = 1 empties every base table holding rows; then writes the default web login when
// tblogin is empty.
std::string myDBInitial(const DbLogin& login, short clearAll);

// Writes the default web login when tblogin is empty.
std::string myDBDataCheck(const DbLogin& login, const std::string& unused = {});

} // namespace lokmar
