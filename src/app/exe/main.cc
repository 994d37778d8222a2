#include "app/setup/FormScreenSizeSelection.h"
#include "app/shell/ProgramClose.h"
#include "app/shell/TerminationSignals.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/Fonts.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    lokmar::TerminationSignals::HoldUntilHandled();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("LokmarUtilities"));
    // The manager's main window is hidden: the program ends with its last form, not its last
    // visible window. The forms' fonts map to the faces their geometry was laid out for.
    lokmar::PrepareApplicationForForms();
    QObject::connect(&lokmar::Forms::collection(), &lokmar::Forms::allFormsUnloaded, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    lokmar::TerminationSignals termination([](int) { lokmar::CloseProgramOnRequest(); });

    // The start-up runs inside the event loop, so that a termination request arriving during
    // its waits and message boxes can end the loop; the form may be gone when its load returns.
    QTimer::singleShot(0, [] { lokmar::Forms::Load<lokmar::FormScreenSizeSelection>(); });
    const int status = app.exec();
    return status != 0 ? status : lokmar::ProgramExitStatus();
}
