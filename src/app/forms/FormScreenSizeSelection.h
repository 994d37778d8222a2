#pragma once

#include "app/startup/StartupRoute.h"
#include "ui/forms/Form.h"

#include <string>

class QGroupBox;
class QLabel;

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

    // True when this start found the program already running and only left its note.
    bool SecondInstance() const { return secondInstance_; }
    const StartupDecision& decision() const { return decision_; }

    QGroupBox* Frame2 = nullptr; // the splash
    QLabel* Label2 = nullptr;
    QGroupBox* Frame5 = nullptr; // the database frame of the setup page
    QWidget* Command1 = nullptr; // OK
    QWidget* Command2 = nullptr; // Cancel

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;

private:
    void Form_Load();
    void ShowSetupPageLayout(int captionMessage);
    void SetHeightTwips(int twips);
    void ApplyIdentityDecision();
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
