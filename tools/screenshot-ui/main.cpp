// Shows Form1 and both confirmation dialogs on a real display and writes each window's picture,
// plus a sheet of every drawn image, into the folder given on the command line.

#include "core/AppSettings.h"
#include "core/Ini.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/dialogs/FormConfirmCLOSE.h"
#include "ui/dialogs/FormConfirmYESNO.h"
#include "ui/forms/Form1.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

using namespace lokmar;

bool shoot(QWidget& window, const QDir& out, const QString& name) {
    window.show();
    window.raise();
    DelayMs(300); // let the window system map and paint it
    const QPixmap picture = window.grab();
    const bool ok = picture.save(out.filePath(name), "PNG");
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(out.filePath(name)),
                picture.width(), picture.height());
    return ok;
}

// A message of the shipped Setting.ini, as the settings loader reads it.
QString ShippedMessage(int index) {
    QString text = QString::fromStdString(ReadIniText(
        "AppMsg", std::to_string(index), std::string(LOKMAR_SOURCE_DIR) + "/dist/Setting.ini"));
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text.replace(QLatin1String("<BR>"), QLatin1String("\r\n"));
}

void ask(const QString& title, const QString& message) {
    DialogArgs().DialogTitle = title;
    DialogArgs().DialogMessage = message;
    DialogArgs().DialogOption[2].clear();
}

// Every drawn picture at twice its size on a light sheet, for reviewing the set at a glance.
bool sheet(const QDir& out) {
    QStringList files;
    QDirIterator it(ImagePath(QStringLiteral("Images")), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    constexpr int Cell = 110;
    constexpr int Columns = 8;
    const int rows = (static_cast<int>(files.size()) + Columns - 1) / Columns;
    QImage image(Columns * Cell, rows * Cell, QImage::Format_ARGB32);
    image.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter painter(&image);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(9);
    painter.setFont(font);
    for (int i = 0; i < files.size(); ++i) {
        const QRect cell((i % Columns) * Cell, (i / Columns) * Cell, Cell, Cell);
        const QImage picture(files[i]);
        const double scale = std::min(2.0, (Cell - 8) / double(picture.width()));
        const QSize size = picture.size() * scale;
        painter.drawImage(QRect(cell.center().x() - size.width() / 2,
                                cell.top() + 40 - size.height() / 2, size.width(), size.height()),
                          picture);
        painter.setPen(QColor(0x55, 0x5F, 0x6D));
        painter.drawText(cell.adjusted(2, 78, -2, 0), Qt::AlignHCenter | Qt::TextWrapAnywhere,
                         files[i].section(QLatin1Char('/'), -1));
    }
    painter.end();
    return image.save(out.filePath(QStringLiteral("images-sheet.png")), "PNG");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    PrepareApplicationForForms();
    appPaths() = AppPathsFor(LOKMAR_PROGRAM_DIR);
    appSettings().optLiteModeNoDB = 1;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    bool ok = shoot(Forms::Default<Form1>(), out, QStringLiteral("form1.png"));

    // As the program asks them: the close confirmation's title and the shipped message 34; the
    // export's one-button report, titled by the Export button, with the file's path.
    ask(QStringLiteral("Close"), ShippedMessage(34));
    ok &= shoot(Forms::Default<FormConfirmYESNO>(), out, QStringLiteral("confirm-yesno.png"));

    ask(QStringLiteral("Export"), QStringLiteral("/home/tech/handle-LMID-03FC5F1E.cfg"));
    ok &= shoot(Forms::Default<FormConfirmCLOSE>(), out, QStringLiteral("confirm-close.png"));

    ok &= sheet(out);
    UnloadOtherForms(QString());
    return ok ? 0 : 1;
}
