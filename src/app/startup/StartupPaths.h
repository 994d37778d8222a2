#pragma once

#include <string>

namespace lokmar {

// The data folders below the program folder, each with its missing parents; a folder that
// cannot be made is skipped and the start-up carries on.
void CreateDataFolders(const std::string& programDir);

inline constexpr const char* kDataFolders[] = {
    "temp/backup_restore/", "Data/", "Data/backup_restore/", "debug/", "services/root/cache/",
    "services/setting/",
};

} // namespace lokmar
