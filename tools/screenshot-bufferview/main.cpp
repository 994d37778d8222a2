// Shows the buffer view with its request test frame open on a real display and writes the
// window's picture to the file given on the command line (tools/screenshot-bufferview.sh).

#include "app/manager/FormDBControl.h"
#include "core/AppSettings.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace lokmar;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s picture.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    appSettings().optLiteModeNoDB = 1;
    appSettings().MaxCardAddress = 54;
    appPaths().AppPath = folder.path().toStdString();
    appPaths().SettingIniPath = folder.filePath(QStringLiteral("Setting.ini")).toStdString();
    appPaths().DBConnectIniPath =
        folder.filePath(QStringLiteral("Data/DBConnect.ini")).toStdString();

    FormDBControl& form = Forms::Default<FormDBControl>();
    form.show();
    if (auto* open = form.findChild<QPushButton*>(QStringLiteral("Command7")))
        open->click();
    DelayMs(500); // let the window system map and paint it
    const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", argv[1]);
    Forms::Unload<FormDBControl>();
    return ok ? 0 : 1;
}
