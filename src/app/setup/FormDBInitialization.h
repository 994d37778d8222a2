#pragma once

#include "db/DBInitializationWizard.h"
#include "ui/forms/Form.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lokmar {

class UCTitleBar;

// The database initialisation wizard's window: it shows the wizard's pages and hands every
// press of Next and Back to the wizard's logic (DBInitializationWizard). Shown modal by the
// start-up form's setup page.
class FormDBInitialization : public DialogForm, public WizardHost {
    Q_OBJECT
public:
    FormDBInitialization();
    ~FormDBInitialization() override;

    void WizardNext();
    void WizardBack();
    void CloseWizard();
    DBInitializationWizard& wizard() { return *wizard_; }

    UCTitleBar* DBinTitleBar = nullptr;
    QWidget* cmdDBinClose = nullptr;
    std::array<QFrame*, 4> Frame{}; // Frame1-Frame4: the pages 0-3
    QFrame* Frame7 = nullptr;
    QLineEdit* txtDBhost = nullptr;
    QLineEdit* txtDBport = nullptr;
    QLineEdit* txtDBname = nullptr;
    QLineEdit* txtDBusername = nullptr;
    QLineEdit* txtDBpassword = nullptr;
    QLineEdit* txtDBdriver = nullptr;
    QCheckBox* chkShowPass = nullptr;
    std::array<QRadioButton*, 2> Option2{};
    std::array<QRadioButton*, 2> Option1{};
    std::array<QLineEdit*, 3> txtNewDB{};
    QCheckBox* chkShowRolePass = nullptr;
    QComboBox* Combo1 = nullptr;
    std::array<QLabel*, 5> labNewDB{}; // 3 and 4 are page 3's line and list
    QLabel* labStatus = nullptr;
    QWidget* cmdBack = nullptr;
    QWidget* cmdNext = nullptr;
    QWidget* cmdClose = nullptr;

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;

private:
    void Refresh() override;
    void Draw();
    void PlaceStatus();
    void ShowMessage(const std::string& text) override;
    void ReportProblem(const std::string& text) override;
    void ProcessEvents() override;
    void Unload() override;

    void BuildPage0();
    void BuildPage1();
    void BuildPage2();
    void BuildPage3();
    void Option2_Click();
    void TakeFields();
    void ShowFields();
    std::vector<std::pair<const QLineEdit*, const char*>> SentBoxes() const;
    bool RefuseUnrepresentable();
    int X(int twips) const;
    int Y(int twips) const;

    std::unique_ptr<DBInitializationWizard> wizard_;
    bool closeAfterApply_ = false;
};

} // namespace lokmar
