#include "app/startup/StartupPaths.h"

#include "core/FileHelpers.h"
#include "core/PrivateFiles.h"

#include <string_view>

namespace lokmar {

void CreateDataFolders(const std::string& programDir) {
    // Made the owner's alone at once: the start narrows them only a moment later.
    for (const PrivatePlace& place : kPrivatePlaces) {
        if (std::string_view(place.path).ends_with('/'))
            MakePrivateFolder(programDir + "/" + place.path);
    }
    for (const char* folder : kDataFolders)
        MakeDirPath(programDir + "/" + folder);
}

} // namespace lokmar
