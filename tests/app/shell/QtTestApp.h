#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>

#include "ui/toolkit/Fonts.h"

namespace lokmar::test {

// One QApplication for the whole test binary; widgets need it before they are created.
inline QApplication& QtApp() {
    // A screen large enough for the configured window, so the start-up does not stop on the
    // screen-size message (offscreen's own screen is 800 x 800).
    // One file per test process: tests run in parallel.
    static const struct ScreenConfig {
        QString path = QDir::temp().filePath(
            QStringLiteral("lokmar-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
        ScreenConfig() {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(R"({"screens":[{"name":"test","x":0,"y":0,"width":1600,"height":1000,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            // Screenshots for the documentation are taken on a real (virtual) X display.
            if (qEnvironmentVariableIsEmpty("LOKMAR_SCREENSHOT_DIR"))
                qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
        }
        ~ScreenConfig() { QFile::remove(path); }
    } screenConfig;
    static int argc = 1;
    static char name[] = "app_shell_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down among the exit handlers races Qt's own statics.
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        PrepareApplicationForForms(); // the fonts the program itself uses
        return created;
    }();
    return *app;
}

// Put first among a fixture's members, so the application exists before any widget member.
struct QtAppFirst {
    QtAppFirst() { QtApp(); }
};

} // namespace lokmar::test
