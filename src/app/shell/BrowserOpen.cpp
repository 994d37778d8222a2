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

// The user reads one line: where to go. What xdg-open said (often a page of its own
// diagnostics) is for the log.
void TellBrowserProblem(const std::string& address, const std::string& why) {
    LogProblem(kModule, "OpenBrowserError", why);
    ShowNoticeBox(QString::fromStdString("No browser could be opened: open " + address +
                                         " in a browser yourself."),
                  QStringLiteral("BrowserNotice"));
}

} // namespace

// The start of the local services has logged the problem itself.
void TellWebServerProblem(const std::string& text) {
    TellOnStandardError(text);
    ShowNoticeBox(QString::fromStdString(text), QStringLiteral("WebServerNotice"));
}

bool OpenBrowserOrTell(const std::string& address) {
    const std::string url = BrowserAddressFor(address);
    const bool started = OpenBrowser(address, [url](const std::string& why) {
        // xdg-open is awaited on a thread of its own; the notice belongs to the window thread,
        // and a program that has ended meanwhile shows nothing.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [url, why] { TellBrowserProblem(url, why); }, Qt::QueuedConnection);
    });
    if (!started)
        TellBrowserProblem(url.empty() ? address : url,
                           "xdg-open cannot be started for " + address);
    return started;
}

} // namespace lokmar
