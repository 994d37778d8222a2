#include "app/shell/ProgramClose.h"

#include "app/shell/MainWindow.h"
#include "core/AppSettings.h"
#include "ui/forms/Forms.h"

#include <QApplication>
#include <QTimer>

namespace lokmar {

namespace {
constexpr int kRetryWhileLoadingMs = 50;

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
    if (MainWindowLoading()) {
        // Half a main window cannot shut down: the request is taken up once its load is over.
        QTimer::singleShot(kRetryWhileLoadingMs, [] { CloseProgramOnRequest(); });
        return;
    }
    if (auto* main = LoadedMainWindow()) {
        // The manager ends as its close does, without the question: its web server stops and
        // the starter takes over. The utility ends as a window the system closes.
        if (appSettings().optLiteModeNoDB != 1)
            main->ShutDwonApplication(true);
        else
            Forms::collection().unload(&main->asForm());
    }
    if (Forms::collection().count() > 0)
        UnloadOtherForms(QString());
    if (Forms::collection().count() == 0)
        QCoreApplication::quit();
}

} // namespace lokmar
