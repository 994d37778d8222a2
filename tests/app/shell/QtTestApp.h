#pragma once

#include <QApplication>

namespace lokmar::test {

// One QApplication for the whole test binary; widgets need it before they are created.
inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "app_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Put first among a fixture's members, so the application exists before any widget member.
struct QtAppFirst {
    QtAppFirst() { QtApp(); }
};

} // namespace lokmar::test
