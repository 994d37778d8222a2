#pragma once

// What holds or lists a secret (a password, a card, a backup's or a report's name, the logs) is
// the program's account's alone, whatever the umask: a backup's random name is all that keeps
// another local account from fetching the database from the web server on loopback. This is
// the one list of such places in a program folder and the one way they are made and narrowed;
// docs/web-server.md shows it as a table.

#include "core/FileAccount.h"
#include "platform/UniqueFd.h"

#include <optional>
#include <string>
#include <vector>

namespace lokmar {

inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// A place below the program folder that holds or lists a secret; a folder ends in "/".
struct PrivatePlace {
    const char* path;
    const char* holds;
};
inline constexpr PrivatePlace kPrivatePlaces[] = {
    {"Setting.ini", "DefaultLoginRolePassword, the maintenance password, the factory codes"},
    {"Data/", "DBConnect.ini, its key, dumps being made or restored"},
    {"Data/DBConnect.ini", "the database password"},
    {"Backup/", "the backup engine's hand-over, its lock and temporary files"},
    {"Backup/Setting.ini", "the path of the last dump made or restored"},
    {"temp/", "cache.ini, the instance lock, reports being written"},
    {"debug/", "the process lists of the service lookup"},
    {"DEBUG_IOLIST.txt", "the handle's traffic (cards)"},
    {"services/root/Models/Model.ini", "the web application's database password"},
};

// The hourly error and I/O logs in the program folder: YYYYMMDDHH followed by one of these.
inline constexpr const char* kPrivateLogSuffixes[] = {"_Debug.ini", "_Debug_IO.ini"};

// Opens path for appending, creating it kPrivateFileMode from its first byte whatever the
// umask; an existing file wider than that (an older version's) is narrowed first. No link is
// followed in place of the file.
UniqueFd OpenPrivateForAppend(const std::string& path);

// Makes folder (its missing parents as the umask has them) the owner's alone from its first
// instant; an existing folder is left as it is, for NarrowPrivatePlaces.
void MakePrivateFolder(const std::string& folder);

// Takes group's and other accounts' rights away from the file or folder at path (never through
// a link); true when it had any.
bool NarrowToOwner(const std::string& path);

// Narrows every place of kPrivatePlaces and every hourly log in programFolder that exists;
// the paths it narrowed, for the log.
std::vector<std::string> NarrowPrivatePlaces(const std::string& programFolder);

// Makes folder (and its missing parents) a folder whose files reader reaches by their names
// but cannot list: group reader's with mode 0710 when reader is another account, else the
// owner's alone (0700). False when the folder cannot be made or given, or other accounts could
// still list it.
bool MakeReachByNameFolder(const std::string& folder, const std::optional<Account>& reader);

} // namespace lokmar
