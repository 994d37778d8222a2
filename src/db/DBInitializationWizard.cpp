/*
 * Walks the user through setting up the database: test the maintenance login, choose a database
 * and role, choose the data source, then build and save. WizardNext passes control to the handler
 * of the current step; each handler moves step_ ahead first and leaves any failure text in
 * result_, on which WizardNext takes the step back. The handlers read the input from fields_,
 * collect the chosen work in tasks_ and describe the window in screen_. Apply then works through
 * tasks_ in order, and an error in one stage keeps the later ones from running.
 */
#include "db/DBInitializationWizard.h"

#include "db/DBConnectFile.h"
#include "db/SchemaAdmin.h"
#include "db/WebLoginDefaults.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <utility>

namespace lokmar {

namespace {

// Each line must open with its number and ")", because MarkLine finds the end of line n by
// searching for the start of line n + 1.
constexpr const char* kStepLines[] = {
    "1) Creating new database and login role",
    "2) Building data tables for new database",
    "3) Initializing the data tables with default data",
    "4) Validating database configuration file.",
    "5) Saving database configuration file.",
};

constexpr const char* kSuccess = "...Success";
constexpr const char* kFailed = "...Failed";

// The part of a myDBgetDatabases list before (part 0) or after (part 1) its "/".
std::string ListPart(const std::string& list, int part) {
    const auto slash = list.find('/');
    if (slash == std::string::npos) {
        return part == 0 ? list : std::string();
    }
    return part == 0 ? list.substr(0, slash) : list.substr(slash + 1);
}

// Whether ",a,b" + "," holds "," + name + ",", upper and lower case alike.
bool ListHolds(const std::string& commaList, const std::string& name) {
    // The commas on both sides make this a whole-name match: "shop" is not found in ",shop2",
    // since ",shop," does not occur in ",shop2,".
    return LowerAscii(commaList + ",").find("," + LowerAscii(name) + ",") != std::string::npos;
}

// A login sends the program's Latin-1 bytes as they stand while the server keeps names in
// UTF-8: a name with a byte beyond ASCII could be created but never be logged in with.
bool LoginSafeName(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The keys of the password boxes' settings that are missing, joined by " and ".
std::string MissingPasswordSettings() {
    const std::pair<const char*, const std::string*> keys[] = {
        {"DefaultMaintenancePassword", &wizardDefaults().DefaultMaintenancePassword},
        {"DefaultLoginRolePassword", &wizardDefaults().DefaultLoginRolePassword},
    };
    std::string missing;
    for (const auto& [key, value] : keys) {
        if (value->empty()) {
            missing += (missing.empty() ? "" : " and ") + std::string(key);
        }
    }
    return missing;
}

} // namespace

DBInitializationWizard::DBInitializationWizard(WizardHost& host, const AppPaths& paths,
                                               std::string localHost)
    : host_(host), paths_(paths) {
    fields_.maintenance = {std::move(localHost),
                           "postgres",
                           "postgres",
                           wizardDefaults().DefaultMaintenancePassword,
                           "5432",
                           kPostgreSqlDriver};
    fields_.rolePassword = wizardDefaults().DefaultLoginRolePassword;
    if (const std::string missing = MissingPasswordSettings(); !missing.empty()) {
        SetStatus("Setting.ini [Application] has no " + missing +
                  ": its box stays empty, please type the password.");
    }
    dbConnectSettings().Mode = "PostgreSQL";
    if (appSettings().optLiteModeNoDB != 1) {
        // Loaded for the routines that fall back on them; no box takes a stored value.
        ReadFromDBConnect(dbConnectSettings().Mode, paths_);
    }
}

std::string DBInitializationWizard::StepList() {
    std::string list;
    for (const char* line : kStepLines) {
        list += (list.empty() ? "" : "\r\n") + std::string(line);
    }
    return list;
}

void DBInitializationWizard::WizardNext() {
    const int step = step_;
    // Step 4 is set by Apply and taken back when Apply fails, so after a successful run Next means
    // Finish.
    if (step == 4) {
        host_.Unload();
        return;
    }
    result_.clear();
    switch (step) {
    case 0:
        NextOnConnection();
        break;
    case 1:
        NextOnDatabase();
        break;
    case 2:
        NextOnDataSource();
        break;
    case 3:
        Apply();
        break;
    }
    // A failed check keeps the wizard on the page it shows.
    if (!result_.empty() && step_ > 0) {
        // The handler has already moved step_ ahead, so one step back gives the page still shown:
        // a failed Apply goes from 4 to 3, where Next runs Apply again.
        --step_;
    }
}

void DBInitializationWizard::NextOnConnection() {
    tasks_ = {};
    step_ = 1;
    SetStatus("Connecting database server for maintenance...");
    screen_.title = "Data Import";
    host_.Refresh();
    result_ = myDBConnect(fields_.maintenance,
                          [this](const std::string& text) { host_.ShowMessage(text); });
    if (!result_.empty()) {
        SetStatus(result_, true);
        ShowPage(0, false);
        screen_.back = {false, false};
        tasks_ = {};
        return;
    }
    // The lists are read only after the login has worked, and a failure to read them does not stop
    // the wizard: result_ stays empty and page 1 opens.
    TakeServerObjects();
    ShowPage(1, true);
    SetStatus("");
}

void DBInitializationWizard::TakeServerObjects() {
    serverObjects_ = myDBgetDatabases(fields_.maintenance);
    fields_.databases.clear();
    fields_.databaseIndex = -1;
    if (serverObjects_.empty()) {
        fields_.existingEnabled = false;
        fields_.useExisting = false;
        return;
    }
    if (serverObjects_.rfind("Error :", 0) == 0) {
        return; // an empty list; both choices stay as they are
    }
    const std::string names = ListPart(serverObjects_, 0);
    std::size_t start = 0;
    while (start <= names.size()) {
        // Capping npos at the length lets the last name end without a comma, and empty pieces are
        // skipped: ",a,b" gives "a" and "b", then start becomes 5, past the length 4, and the loop
        // ends.
        const std::size_t comma = std::min(names.find(',', start), names.size());
        if (comma > start) {
            fields_.databases.push_back(names.substr(start, comma - start));
        }
        start = comma + 1;
    }
    fields_.existingEnabled = !fields_.databases.empty();
    if (!fields_.databases.empty()) {
        fields_.databaseIndex = 0;
    }
    fields_.useExisting = false;
}

void DBInitializationWizard::NextOnDatabase() {
    step_ = 2;
    SetStatus("Configurating database and login roles...");
    screen_.title = "Create / Use Existing Database";
    host_.Refresh();
    if (fields_.useExisting) {
        // The index comes from the window; without a valid selection databaseName keeps its former
        // text and the checks below run on that.
        if (fields_.databaseIndex >= 0 &&
            fields_.databaseIndex < static_cast<int>(fields_.databases.size())) {
            fields_.databaseName = fields_.databases[fields_.databaseIndex];
        }
        // The role is used as typed and its password goes to the web application.
        result_ = myDBCheckLoginRole(fields_.maintenance, fields_.roleUser);
        if (result_.empty()) {
            result_ = myDBTest(RoleLogin(), "0");
        }
        if (result_.empty()) {
            fields_.defaultData = false;
            // An existing database without tables gets them; one with all twelve gets none.
            tasks_[1] = true;
        }
    } else {
        result_ = CheckNewDatabase();
        if (result_.empty()) {
            tasks_[0] = tasks_[1] = true;
        }
    }
    if (!result_.empty()) {
        SetStatus(result_, true);
        ShowPage(1, true);
        tasks_[0] = tasks_[1] = false;
        return;
    }
    ShowPage(2, true);
    SetStatus("Please select data source");
}

// Returns the first reason against creating the database, or "" when there is none. The names are
// compared with the lists fetched on leaving page 0; they are not queried again here.
std::string DBInitializationWizard::CheckNewDatabase() {
    for (const auto& [label, name] : {std::pair{"Database name", &fields_.databaseName},
                                      std::pair{"User name", &fields_.roleUser}}) {
        if (!LoginSafeName(*name)) {
            return std::string("Error : ") + label + " [" + *name +
                   "] may hold only ASCII letters, digits and signs (no accented letters)!";
        }
    }
    if (std::string refused = myDBCheckLoginRole(fields_.maintenance, fields_.roleUser);
        !refused.empty()) {
        return refused;
    }
    if (ListHolds(ListPart(serverObjects_, 0), fields_.databaseName)) {
        return "Error : Fail to create new database [" + fields_.databaseName +
               "]. Database name already exist!";
    }
    if (ListHolds(ListPart(serverObjects_, 1), fields_.roleUser)) {
        // The role is there already: its password must log in. A login test, so that tables
        // the maintenance database happens to hold cannot fail a correct password.
        DbLogin login = RoleLogin();
        // The new database does not exist yet, so the login is tried on the maintenance database
        // instead.
        login.databaseName = "postgres";
        if (!myDBConnect(login, {}).empty()) {
            return "Error : Authentication failed for user [" + fields_.roleUser + "]!";
        }
    }
    return {};
}

void DBInitializationWizard::NextOnDataSource() {
    step_ = 3;
    SetStatus("Configurating database and login roles...");
    screen_.title = "Database Configuration";
    // Exactly one of the two data tasks is set: default data is loaded, or the data found is
    // checked.
    tasks_[2] = fields_.defaultData;
    tasks_[3] = !fields_.defaultData;
    ShowPage(3, true);
    screen_.stepsHeading = "The following steps will be processed.";
    // A fresh list drops the results that an earlier Apply wrote into it.
    screen_.steps = StepList();
    SetStatus("Please click [Apply] button to apply and start the database configuration.");
    screen_.nextCaption = "Apply";
}

void DBInitializationWizard::Apply() {
    applying_ = true;
    // The buttons are disabled before Refresh, so the window can draw them that way for the long
    // run; ShowPage enables them again on each way out.
    screen_.back.enabled = screen_.next.enabled = screen_.close.enabled = false;
    screen_.titleEnabled = false;
    step_ = 4;
    SetStatus("Updating database ...");
    screen_.stepsHeading = "Updating database...";
    screen_.title = "Database Configuration";
    host_.Refresh();

    const DbLogin role = RoleLogin();
    if (result_.empty()) {
        // myDBSchema refuses a role with more rights than the application needs itself; an
        // existing database's role is checked again here, since the rights may have been given
        // since page 1, before a table is built or a setting saved.
        result_ = tasks_[0] ? myDBSchema(fields_.maintenance, fields_.databaseName,
                                         fields_.roleUser, fields_.rolePassword, 0, created_)
                            : myDBCheckLoginRole(fields_.maintenance, fields_.roleUser);
    }
    // Once a stage fails, result_ stays set, so the later stages are skipped and their lines read
    // "...Failed" as well.
    MarkLine(1);
    if (result_.empty() && tasks_[1]) {
        result_ = myDBCreate(role, "0");
    }
    MarkLine(2);
    if (result_.empty()) {
        if (tasks_[2]) {
            result_ = myDBInitial(role, 0);
        } else if (tasks_[3]) {
            result_ = myDBDataCheck(role, "1");
        }
    }
    MarkLine(3);
    MarkLine(4);
    if (!result_.empty()) {
        SetStatus(result_, true);
        ShowPage(3, true);
        applying_ = false;
        return;
    }
    result_ = SaveDBConnectToIni(role.host, role.databaseName, role.userName, role.password,
                                 role.port, role.driver, dbConnectSettings().Mode, paths_,
                                 [this] { host_.ProcessEvents(); });
    if (!result_.empty()) {
        // The database is made but the program would not find it: nothing claims success.
        screen_.steps += kFailed;
        SetStatus(result_, true);
        ShowPage(3, true);
        applying_ = false;
        host_.ReportProblem("The database settings were not saved to " + paths_.DBConnectIniPath +
                            ": " + result_);
        return;
    }
    screen_.steps += kSuccess;
    ShowPage(3, true);
    // ShowPage has just enabled Back, so this must follow it; a finished setup is not to be
    // stepped back into.
    screen_.back.enabled = false;
    SetStatus("Database configuration finished successfully! Please restart the Vorlane manager!");
    screen_.nextCaption = "Finish";
    applying_ = false;
}

void DBInitializationWizard::MarkLine(int line) {
    const std::string next = "\r\n" + std::to_string(line + 1) + ")";
    const std::string marked = (result_.empty() ? kSuccess : kFailed) + next;
    std::string& steps = screen_.steps;
    // The search resumes behind the inserted text, which itself ends in the searched mark; from
    // the same place it would find that mark again without end.
    for (auto at = steps.find(next); at != std::string::npos;
         at = steps.find(next, at + marked.size())) {
        steps.replace(at, next.size(), marked);
    }
}

// Goes back one page and clears the tasks that Next on that page will set anew, so no choice from
// an abandoned path reaches Apply. The input in fields_ is kept.
void DBInitializationWizard::WizardBack() {
    if (step_ >= 1) {
        --step_;
    }
    SetStatus("");
    switch (step_) {
    case 0:
        ShowPage(0, false);
        screen_.back = {false, false};
        screen_.nextCaption = "Next";
        tasks_ = {};
        break;
    case 1:
        ShowPage(1, true);
        screen_.nextCaption = "Next";
        tasks_[0] = tasks_[1] = false;
        break;
    case 2:
        ShowPage(2, true);
        screen_.nextCaption = "Next";
        tasks_[2] = tasks_[3] = false;
        break;
    default:
        ShowPage(3, true);
        screen_.nextCaption = "Apply";
        break;
    }
}

// Enables Next and Close, and makes Back both visible and enabled or neither. The caption of Next
// is left alone, so callers that need another one set it themselves.
void DBInitializationWizard::ShowPage(int page, bool backShown) {
    screen_.page = page;
    screen_.back = {backShown, backShown};
    screen_.next = {};
    screen_.close = {};
    screen_.titleEnabled = true;
}

void DBInitializationWizard::SetStatus(const std::string& text, bool error) {
    screen_.status = text;
    screen_.statusError = error;
}

DbLogin DBInitializationWizard::RoleLogin() const {
    // The role logs in on the same server as the maintenance login, so host, port and driver come
    // from there and the rest from page 1.
    const DbLogin& m = fields_.maintenance;
    return {m.host, fields_.databaseName, fields_.roleUser, fields_.rolePassword, m.port, m.driver};
}

} // namespace lokmar
