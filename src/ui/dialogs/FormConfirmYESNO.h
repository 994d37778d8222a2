#pragma once

#include "ui/dialogs/ConfirmDialog.h"

namespace lokmar {

// Asks a question; answers "YES" or "NO" in DialogArgs().DialogAnswer.
class FormConfirmYESNO : public ConfirmDialog {
    Q_OBJECT
public:
    FormConfirmYESNO();

    void ChooseYes();
    void ChooseNo();

    UCtrlQVXButton* Command2() const { return Command2_; }
    QLabel* Label2() const { return Label2_; }

private:
    void layoutFromArgs();

    QLabel* Label2_;
    UCtrlQVXButton* Command2_;
};

} // namespace lokmar
