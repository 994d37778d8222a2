#include "app/startup/StartupPaths.h"

#include "core/FileHelpers.h"

namespace lokmar {

void CreateDataFolders(const std::string& programDir) {
    for (const char* folder : kDataFolders)
        MakeDirPath(programDir + "/" + folder);
}

} // namespace lokmar
