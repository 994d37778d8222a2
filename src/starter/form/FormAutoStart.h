#pragma once

#include "starter/machine/StarterMachine.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace lokmar::starter {

// The starter's only window: shows the stage and, with Debug 1 or 2, the process lists. The
// stage machine decides everything; the window owns the one-second timer and forwards.
class FormAutoStart : public QWidget {
    Q_OBJECT
public:
    FormAutoStart(StarterMachine::Ports ports, std::filesystem::path starterFolder,
                  QWidget* parent = nullptr);

    const StarterMachine& machine() const { return machine_; }

    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2[3] = {};
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QListWidget* List3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QTimer* Timer2 = nullptr;

public slots:
    void Timer2_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void List1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ApplyLayout();
    void ShowMachine();

    StarterMachine machine_;
    bool unloaded_ = false;
};

} // namespace lokmar::starter
