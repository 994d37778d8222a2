/*
 * Looks the main window up in the form collection on each call and keeps no pointer to it.
 */
#include "app/shell/MainWindow.h"

#include "ui/forms/Forms.h"

namespace lokmar {

MainWindow* LoadedMainWindow() {
    return dynamic_cast<MainWindow*>(
        Forms::collection().loadedDefault(QString::fromLatin1(kMainWindowFormClass)));
}

bool MainWindowLoading() {
    // Found by name but not yet as a loaded default means the load is still running.
    return !LoadedMainWindow() &&
           Forms::collection().find(QString::fromLatin1(kMainWindowFormName));
}

} // namespace lokmar
