// Shows the starter's window in a shutdown, compact and with its process lists, over a
// prepared process folder, and writes each picture (with its caption drawn above, as a window
// manager would) into the folder given on the command line.

#include "core/Clock.h"
#include "core/Ini.h"
#include "starter/form/FormAutoStart.h"
#include "starter/machine/SystemPorts.h"
#include "ui/toolkit/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace lokmar;
namespace fs = std::filesystem;

// Reports each start as successful without running anything, so taking pictures launches no
// program.
class NoLaunch final : public starter::StarterLauncher {
public:
    bool Start(const std::string&) override { return true; }
};

// Builds one entry shaped like those of Linux /proc: a folder named after the pid, with a status
// file and an exe link. The link's target need not exist on this machine. A pid may be added only
// once, as create_symlink throws if the link is already there.
void AddProcess(const fs::path& proc, int pid, const std::string& exe) {
    fs::create_directories(proc / std::to_string(pid));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(proc / std::to_string(pid) / "status") << "PPid:\t1\nUid:\t1000\n";
    fs::create_symlink(exe, proc / std::to_string(pid) / "exe");
}

bool Shoot(const fs::path& base, const char* debug, const QDir& out, const QString& name) {
    const std::string ini = (base / "app/Restart/Restart.ini").string();
    // The values are written before the ini object and the form are created. Stage and SelfCloseOK
    // are set again for each picture, so both start alike whatever the previous form left in the
    // file; only Debug differs.
    WriteIniValue("Restart", "Debug", debug, ini);
    WriteIniValue("Restart", "Stage", "2", ini);
    WriteIniValue("Restart", "SelfCloseOK", "0", ini);
    // These objects are declared before the form that is given them, so they are destroyed after
    // it.
    starter::RestartIniFile file(ini);
    starter::ProcProcesses processes(base / "proc");
    NoLaunch launcher;
    // The program folder as an installation would have it; only the lists show it.
    starter::FormAutoStart form({file, processes, launcher, systemClock()}, "/opt/lokmar/Restart");
    form.show();
    for (int tick = 0; tick < 3; ++tick)
        form.Timer2_Timer();
    form.List1->setCurrentRow(2);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QPixmap client = form.grab();
    constexpr int Caption = 24;
    // grab() returns the widget without a window manager's frame, so the picture is made 24 pixels
    // taller and the client area is pasted below that strip.
    QPixmap picture(client.width(), client.height() + Caption);
    picture.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 0, client.width() - 16, Caption), Qt::AlignVCenter,
                     form.windowTitle());
    painter.drawPixmap(0, Caption, client);
    // Painting has to finish before the pixmap is saved.
    painter.end();
    const bool ok = picture.save(out.filePath(name), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(out.filePath(name)));
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QApplication::setFont(DefaultDialogFont());
    // Checked after QApplication is built, because it removes the Qt options it recognises from
    // argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: lokmar-screenshot-starter <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The folder is deleted when main returns, after both pictures are taken.
    QTemporaryDir temp;
    const fs::path base = temp.path().toStdString();
    fs::create_directories(base / "app/Restart");
    std::ofstream(base / "app/Restart/Restart.ini")
        << "[Restart]\nStage=2\nStartOK=0\nSelfCloseOK=0\nStartDelay=10\n"
           "[Monitoring]\nCount=2\n1=LokmarUtilities\n2=Backup\\BackupEngine\n";
    AddProcess(base / "proc", 1, "/usr/lib/systemd/systemd");
    AddProcess(base / "proc", 412, "/usr/sbin/cron");
    AddProcess(base / "proc", 980, "/usr/sbin/apache2");
    // The name matches the first entry under Monitoring. No process is added for the second,
    // BackupEngine, so the prepared folder holds one monitored program present and one absent.
    AddProcess(base / "proc", 1204, "/opt/lokmar/LokmarUtilities");
    AddProcess(base / "proc", 1311, "/usr/bin/bash");
    const bool compact = Shoot(base, "0", out, QStringLiteral("starter-window.png"));
    // Kept in its own variable, so the second picture is taken even when the first fails.
    const bool lists = Shoot(base, "1", out, QStringLiteral("starter-window-lists.png"));
    return compact && lists ? 0 : 1;
}
