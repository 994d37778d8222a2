#include "app/shell/BrowserOpen.h"

#include "app/shell/MessageBox.h"
#include "app/shell/ProblemReport.h"
#include "core/SystemServices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

namespace lokmar {

namespace {

constexpr const char* kModule = "FormCommunication";

void TellBrowserProblem(const std::string& why) {
    const std::string text = "The web application could not be opened: " + why +
                             ". Open the address in a browser yourself.";
    LogProblem(kModule, "OpenBrowserError", text);
    ShowNoticeBox(QString::fromStdString(text), QStringLiteral("BrowserNotice"));
}

} // namespace

// The start of the local services has logged the problem itself.
void TellWebServerProblem(const std::string& text) {
    TellOnStandardError(text);
    ShowNoticeBox(QString::fromStdString(text), QStringLiteral("WebServerNotice"));
}

bool OpenBrowserOrTell(const std::string& address) {
    const bool started = OpenBrowser(address, [](const std::string& why) {
        // xdg-open is awaited on a thread of its own; the notice belongs to the window thread,
        // and a program that has ended meanwhile shows nothing.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [why] { TellBrowserProblem(why); }, Qt::QueuedConnection);
    });
    if (!started)
        TellBrowserProblem("xdg-open cannot be started for " + address);
    return started;
}

} // namespace lokmar
