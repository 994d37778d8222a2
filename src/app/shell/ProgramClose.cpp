#include "app/shell/ProgramClose.h"

#include "app/forms/FormCommunication.h"
#include "ui/forms/Forms.h"

#include <QCoreApplication>

namespace lokmar {

void CloseProgramOnRequest() {
    if (auto* main = Forms::IfLoaded<FormCommunication>())
        Forms::collection().unload(main);
    if (Forms::collection().count() > 0)
        UnloadOtherForms(QString());
    if (Forms::collection().count() == 0)
        QCoreApplication::quit();
}

} // namespace lokmar
