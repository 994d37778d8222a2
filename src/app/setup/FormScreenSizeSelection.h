#pragma once

#include "app/startup/StartupRoute.h"
#include "ui/forms/Form.h"

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace lokmar {

// The start-up form: the program's entry. It refuses a second instance, builds the paths,
// creates the data folders, loads the settings, marks the start in Restart.ini, decides the
// identity and launches the main window; in the manager identity it stays open as the setup
// page when the database is not ready.
class FormScreenSizeSelection : public Form {
    Q_OBJECT
public:
    FormScreenSizeSelection();

    void RunStartup();
    void ContinueStartup();
    void LaunchMainForm();

    // The setup page (manager identity, first start or missing tables).
    void LoadStartupComPortList();
    void LoadDBModeList();
    void Combo3_Click();
    std::string BuildConnectionString(const std::string& databaseType) const;
    bool CheckRequiredTables(const std::string& databaseType, std::string* whyNot = nullptr);
    void RunConnectionTest();
    void OpenDBInitializationWizard();
    void ApplyStartupSettings();
    void CloseStartupForm();
    // False when the file could not be written; the failure is shown and logged.
    bool SaveDBConnectSettings();

    // True when this start found the program already running and only left its note.
    bool SecondInstance() const { return secondInstance_; }
    const StartupDecision& decision() const { return decision_; }

    QGroupBox* Frame2 = nullptr; // the splash
    QLabel* Label2 = nullptr;
    QGroupBox* Frame5 = nullptr; // the database frame of the setup page
    QWidget* Command1 = nullptr; // OK
    QWidget* Command2 = nullptr; // Cancel
    QComboBox* Combo3 = nullptr; // "DB Type"
    QLineEdit* Text1 = nullptr;  // host
    QLineEdit* Text6 = nullptr;  // port
    QLineEdit* Text3 = nullptr;  // database name
    QLineEdit* Text4 = nullptr;  // user name
    QLineEdit* Text5 = nullptr;  // password
    QComboBox* Combo4 = nullptr; // hidden: the tables the last page check found
    QComboBox* Combo1 = nullptr; // hidden: the serial ports the settings remember
    QWidget* buConnectionTest = nullptr;
    QWidget* buInitialDBTables = nullptr; // "Setting": the database wizard

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;

private:
    void Form_Load();
    void ShowSetupPageLayout(int captionMessage);
    void SetHeightTwips(int twips);
    // False when the form was closed (and freed) while its message box was open.
    bool ApplyIdentityDecision();
    static bool StillLoaded();
    void BuildSetupPage();
    void SetOkCancelEnabled(bool enabled);
    std::string UnrepresentableBox() const;
    // Setting.ini cannot start the program: the problem on screen and on standard error, then
    // the program ends with a non-zero status.
    void RefuseStart(const std::string& problem);

    std::string programFolder_;
    bool secondInstance_ = false;
    StartupDecision decision_;
};

// The folder the start-up treats as the program folder: the executable's folder unless a
// test names another one before the start-up form loads.
std::string& StartupProgramFolder();

} // namespace lokmar
