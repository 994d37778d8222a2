#pragma once

#include "QtTestApp.h"
#include "TempProgramFolder.h"
#include "core/AppSettings.h"
#include "core/Ini.h"
#include "core/SettingsLoaders.h"
#include "support/FolderProcesses.h"
#include "support/HttpGet.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace lokmar::test {

// The pieces a manager's program folder holds besides the program: the web-server
// templates and the backup engine with its settings (a start names any that is missing).
inline void MakeManagerFolderComplete(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path dist = fs::path(LOKMAR_SOURCE_DIR) / "dist";
    fs::create_directories(folder / "services");
    fs::copy(dist / "services/setting", folder / "services/setting",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::create_directories(folder / "Backup");
    fs::copy_file(dist / "Backup/Setting.ini", folder / "Backup/Setting.ini",
                  fs::copy_options::skip_existing);
    fs::create_symlink(fs::path(LOKMAR_PROGRAM_DIR) / "Backup/LokmarManager_BackupEngine",
                       folder / "Backup/LokmarManager_BackupEngine");
}

// A program folder holding the shipped Setting.ini with the test's own keys, loaded as the
// start-up loads it; every form is unloaded afterwards.
class ProgramFolderFixture : public ::testing::Test {
protected:
    QtAppFirst app_;
    TempProgramFolder folder;

    void SetUp() override {
        std::filesystem::copy_file(std::filesystem::path(LOKMAR_SOURCE_DIR) / "dist/Setting.ini",
                                   folder.path() / "Setting.ini");
        std::filesystem::create_directories(folder.path() / "Restart");
        std::filesystem::create_directories(folder.path() / "temp");
        // A port of its own: a manager's main window starts the folder's web server on it.
        WriteIniValue("apache", "listen_port", std::to_string(FreeLoopbackPort()),
                      folder.file("Setting.ini"));
    }

    void TearDown() override {
        UnloadOtherForms(QString());
        Pump(50);
        FormState() = {};
        // The web server a manager's window started does not end with the window.
        EndProcessesBelow(folder.path());
    }

    void Configure(const std::map<std::string, std::string>& application,
                   const std::map<std::string, std::string>& debug = {}) {
        for (const auto& [key, value] : application)
            WriteIniValue("Application", key, value, folder.file("Setting.ini"));
        for (const auto& [key, value] : debug)
            WriteIniValue("DEBUG", key, value, folder.file("Setting.ini"));
    }

    // What the start-up does before the main window loads.
    void LoadSettings() {
        appPaths() = AppPathsFor(folder.path().string());
        appSettings() = {};
        LoadLogOptions();
        LoadApplicationSettings();
        FormState()(FormStateIndex::FormCommunication) = FormLoaded;
    }

    std::string Restart(const char* key) const {
        return ReadIniValue("Restart", key, folder.file("Restart/Restart.ini"));
    }

    static void Pump(int ms) {
        QElapsedTimer clock;
        clock.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Outside an event loop, forms unloaded with deleteLater are freed only on request.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (clock.elapsed() < ms);
    }

    template <class Predicate> static bool PumpUntil(Predicate done, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }
};

} // namespace lokmar::test
