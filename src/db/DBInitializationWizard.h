#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "db/DBConnectSettings.h"
#include "db/ServerAdmin.h"

namespace lokmar {

// The database initialisation wizard without its window: four pages (0 maintenance connection,
// 1 database and login role, 2 data source, 3 confirmation and Apply) walked with Next and Back.
// The window copies its boxes into fields() before each action and draws screen() and fields()
// afterwards; every database call goes to the administration routines.

struct WizardButton {
    bool enabled = true;
    bool visible = true;
};

// What the window shows.
struct WizardScreen {
    int page = 0; // the one visible page, 0-3
    std::string title = "Database Initialization";
    bool titleEnabled = true;
    std::string status; // labStatus
    bool statusError = false;
    WizardButton back{true, false};
    WizardButton next;
    WizardButton close;
    std::string nextCaption = "Next";
    std::string stepsHeading; // labNewDB(3)
    std::string steps;        // labNewDB(4): the five result lines joined by CR LF
};

// What the user enters and chooses.
struct WizardFields {
    // Page 0: host, maintenance database, user name, password, port, driver.
    DbLogin maintenance;
    // Page 1: "Select from existing database server" (useExisting) or "Create a new database.".
    bool existingEnabled = true;
    bool useExisting = false;
    std::vector<std::string> databases;  // Combo1, the server's databases
    int databaseIndex = -1;              // Combo1's selection
    std::string databaseName = "TKV-40"; // txtNewDB(0)
    std::string roleUser = "TKV-40";     // txtNewDB(1)
    std::string rolePassword;            // txtNewDB(2)
    // Page 2: "Initialize the database with default data." (defaultData) or "Import and use the
    // existing data in the database.".
    bool defaultData = true;
};

// The window's part the wizard calls back.
class WizardHost {
public:
    virtual ~WizardHost() = default;
    // Draws screen() and fields() now; Apply calls it before its long run.
    virtual void Refresh() = 0;
    // A message box with one OK button; returns once it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // A failure the user must learn about: shown like ShowMessage and written to the log.
    virtual void ReportProblem(const std::string& text) = 0;
    // Lets pending window events run (while the settings are written).
    virtual void ProcessEvents() = 0;
    // Closes the wizard.
    virtual void Unload() = 0;
};

class DBInitializationWizard {
public:
    // Form_Load: page 0 with the initial values; Mode "PostgreSQL"; in the manager identity the
    // stored connection settings are loaded (they fill no box). localHost is the host box's
    // initial value.
    DBInitializationWizard(WizardHost& host, const AppPaths& paths, std::string localHost);

    void WizardNext();
    void WizardBack();

    WizardFields& fields() { return fields_; }
    const WizardScreen& screen() const { return screen_; }
    int WizardStep() const { return step_; }
    const std::string& WizardResult() const { return result_; }
    const std::string& ServerObjectList() const { return serverObjects_; }
    const std::array<bool, 4>& WizardTasks() const { return tasks_; }
    // True while Apply runs its operations: a close request must wait for its end.
    bool Applying() const { return applying_; }

    // The five result lines of page 3, joined by CR LF.
    static std::string StepList();

private:
    void NextOnConnection();
    void NextOnDatabase();
    void NextOnDataSource();
    void Apply();
    void TakeServerObjects();
    std::string CheckNewDatabase();
    void MarkLine(int line);
    void ShowPage(int page, bool backEnabled);
    void SetStatus(const std::string& text, bool error = false);
    DbLogin RoleLogin() const;

    WizardHost& host_;
    AppPaths paths_;
    WizardFields fields_;
    WizardScreen screen_;
    int step_ = 0;
    std::string result_;
    std::string serverObjects_;
    std::array<bool, 4> tasks_{};
    bool applying_ = false;
    CreatedDatabases created_;
};

} // namespace lokmar
