#pragma once

#include "ui/dialogs/ConfirmDialog.h"

namespace lokmar {

// Reports an outcome with a single Close button; answers "CLOSE" in DialogArgs().DialogAnswer.
class FormConfirmCLOSE : public ConfirmDialog {
    Q_OBJECT
public:
    FormConfirmCLOSE();

private:
    void ChooseClose();
    void layoutFromArgs();
};

} // namespace lokmar
