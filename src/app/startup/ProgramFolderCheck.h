#pragma once

#include <string>
#include <vector>

namespace lokmar {

// What a program folder lacks for the identity it starts in, one sentence per problem, each
// naming the file or folder: a folder that cannot be written (nothing the program saves would
// stay), and in the manager identity the web-server templates and the backup engine.
std::vector<std::string> ProgramFolderProblems(const std::string& programFolder,
                                               bool managerIdentity);

// The pieces of a manager's program folder that the program itself never makes.
struct ManagerPiece {
    const char* path; // below the program folder
    const char* without;
};
inline constexpr ManagerPiece kManagerPieces[] = {
    {"services/setting/httpd.conf", "the local web server cannot start"},
    {"services/setting/php.ini", "the local web server cannot start"},
    {"services/setting/servicesrun.sh", "the local web server cannot start"},
    {"Backup/LokmarManager_BackupEngine", "database backups and restores cannot run"},
    {"Backup/Setting.ini", "database backups and restores cannot run"},
};

} // namespace lokmar
