// The service button of the manager's status frame: Cancel pauses the link and frees its port,
// Start takes the same port again and finds the handle anew.
#include "app/shell/ShellState.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "link/discovery/PortDiscovery.h"
#include "link/engine/ProgramWords.h"

#include <QTimer>

#include <string>
#include <utility>

namespace lokmar {

namespace {

std::string PausedText(int port) {
    return port > 0 ? "Service paused: COM " + std::to_string(port) + " is free for other programs."
                    : std::string("Service paused.");
}

std::string ReopeningText(int port) {
    return "Service resumed: opening COM " + std::to_string(port) + "...";
}

} // namespace

void FormCommunication::ToggleServiceMode() {
    if (ButtonCaption(cmdService) == QLatin1String("Cancel")) {
        ServicePaused = true;
        SetButtonCaption(cmdService, QStringLiteral("Start"));
        PauseService();
    } else {
        ServicePaused = false;
        SetButtonCaption(cmdService, QStringLiteral("Cancel"));
        ResumeService();
    }
}

// A paused link holds no port: another program (the technician's utility) may use the handle
// meanwhile. The notice says so, in place of the progress of a read that no longer runs.
void FormCommunication::PauseService() {
    Timer1->stop();
    Timer2->stop();
    pausedPort_ = MSComm1().PortOpen() ? MSComm1().CommPort() : 0;
    if (pausedPort_ > 0)
        portDiscovery().ConnectSerial("", "", "Disconnect", "");
    setText("labNotics", PausedText(pausedPort_));
}

// The port the pause freed is opened again directly: the scan would first probe it as a port
// of its own and report it in use. The handle may have been changed meanwhile, so the link
// starts as after a scan that found it: it is found by the heartbeat and read in full. When the
// port cannot be had (another program kept it) the scan takes over and says why.
void FormCommunication::ResumeService() {
    const int port = std::exchange(pausedPort_, 0);
    if (port <= 0) {
        Timer1->start();
        Timer2->start();
        return;
    }
    setText("labNotics", ReopeningText(port));
    queue_.clear();
    MSComm1().Tag.clear();
    ResetLinkAndRequestWords(shell_.words);
    portDiscovery().ConnectSerial(std::to_string(port), text("txtCOMSettings"), "Connect", "");
    if (!MSComm1().PortOpen())
        Timer1->start();
}

} // namespace lokmar
