// LokmarManager_BackupEngine: started by the manager identity for a backup or a restore that
// the web application asked for; works through Setting.ini beside it and ends when the program
// asks it to close or after a minute without work.
#include "core/AppSettings.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "platform/ProgramFolder.h"
#include "web/BackupEngineRun.h"

int main() {
    using namespace lokmar;
    const std::filesystem::path engineFolder = executableFolder();
    const AppPaths paths = AppPathsFor(engineFolder.parent_path().string());
    appPaths() = paths;
    ReadFromDBConnect("PostgreSQL", paths);
    BackupEngineRun engine((engineFolder / "Setting.ini").string(),
                           paths.AppPath + "/Data/backup_restore",
                           dbConnectSettings().ConnectionString);
    return RunBackupEngine(engine, std::chrono::milliseconds(500), std::chrono::seconds(60));
}
