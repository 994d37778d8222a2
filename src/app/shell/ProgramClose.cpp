#include "app/shell/ProgramClose.h"

#include "app/forms/FormCommunication.h"
#include "ui/forms/Forms.h"

#include <QApplication>

namespace lokmar {

namespace {
int& ExitStatus() {
    static int status = 0;
    return status;
}
} // namespace

int ProgramExitStatus() {
    return ExitStatus();
}

void SetProgramExitStatus(int status) {
    ExitStatus() = status;
}

void CloseProgramOnRequest() {
    // A message box or dialog open at this moment ends first, so the code that waits for it
    // can see its form closing and stop.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    if (auto* main = Forms::IfLoaded<FormCommunication>())
        Forms::collection().unload(main);
    if (Forms::collection().count() > 0)
        UnloadOtherForms(QString());
    if (Forms::collection().count() == 0)
        QCoreApplication::quit();
}

} // namespace lokmar
