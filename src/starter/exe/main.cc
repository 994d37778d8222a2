#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "starter/form/FormAutoStart.h"
#include "starter/machine/SystemPorts.h"
#include "ui/toolkit/Fonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    using namespace lokmar;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lokmar_Starter"));
    InstallFontSubstitutions();
    QApplication::setFont(DefaultDialogFont()); // the face the forms use when they name none
    // The starter takes no arguments: everything it needs is in Restart.ini beside it.
    const auto folder = executableFolder();
    starter::RestartIniFile ini((folder / "Restart.ini").string());
    starter::ProcProcesses processes;
    starter::DetachedLauncher launcher;
    starter::FormAutoStart form({ini, processes, launcher, systemClock()}, folder);
    form.show();
    return app.exec();
}
