#pragma once

#include "link/engine/MainWindowControls.h"

class QWidget;

namespace lokmar {

class CommControl;
class CommandQueue;

// The main window as the parts below it see it: its controls by name, the link's queue and port,
// and the program's end. The window implements it; the parts below find the loaded window here
// and never depend on the window itself.
class MainWindow : public MainWindowControls {
public:
    virtual CommandQueue& List2() = 0;
    virtual CommControl& MSComm1() = 0;
    // Every end the program itself starts (see the window's own description).
    virtual void ShutDwonApplication(bool bShutdown) = 0;
    // The window as a form of the collection.
    virtual QWidget& asForm() = 0;
};

// The form class and the form name the main window is loaded as.
inline constexpr char kMainWindowFormClass[] = "lokmar::FormCommunication";
inline constexpr char kMainWindowFormName[] = "FormCommunication";

// The main window once its load has finished; nullptr before that and after its close.
MainWindow* LoadedMainWindow();

// The main window is being created: its load runs events (message boxes) and may be the one
// running the caller.
bool MainWindowLoading();

} // namespace lokmar
