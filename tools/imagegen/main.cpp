// Draws every picture the program loads from its folder and writes them as PNG files below the
// folder given on the command line.

#include "Drawings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

namespace img = lokmar::images;

// The length is passed because a string_view need not end in a null. Each byte becomes one
// character, so names must stay within Latin-1.
QString text(std::string_view view) {
    return QString::fromLatin1(view.data(), static_cast<int>(view.size()));
}

bool write(const QDir& root, const QString& relative, const QImage& image) {
    const QString path = root.filePath(relative);
    // mkpath creates missing parents and also succeeds when the folder exists. If it fails, the
    // save is not tried; either failure is reported and returned, leaving the caller to decide
    // whether to go on.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeFaces(const QDir& root) {
    bool ok = true;
    const QString folder = text(img::ButtonFaceFolder);
    for (const auto& style : img::FaceStyles) {
        const QString base = folder + '/' + text(style.folder) + '/' + text(style.baseName);
        if (style.singleImage) {
            // A style with a single image gets one file without a state suffix, drawn with state
            // 0.
            ok &= write(root, base + ".png", drawings::face(style.kind, style.nominal, 0));
            continue;
        }
        for (int state : img::FaceStates) {
            // The write stands on the right of &=, so it runs even after an earlier failure and
            // one bad file does not stop the remaining faces.
            ok &= write(root, base + text(img::faceSuffix(state)) + ".png",
                        drawings::face(style.kind, style.nominal, state));
        }
    }
    return ok;
}

bool writeTitleBar(const QDir& root) {
    bool ok = true;
    const QString base = text(img::TitleBarFolder) + '/' + text(img::TitleBarCloseBase);
    for (int state : img::TitleBarCloseStates) {
        ok &= write(root, base + text(img::faceSuffix(state)) + ".png",
                    drawings::face(img::FaceKind::Close, img::TitleBarCloseSize, state));
    }
    return ok;
}

} // namespace

// Exits with 0 when all went well, 1 when a picture could not be written and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    // Must be set before QGuiApplication is constructed, since that is when the platform plugin is
    // chosen. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));

    bool ok = writeFaces(root) && writeTitleBar(root);
    ok &= write(root, text(img::HandCursor), drawings::handCursor(img::HandCursorSize));
    ok &= write(root, text(img::DialogWarning), drawings::warningSign(img::DialogWarningSize));
    ok &= write(root, text(img::AppIcon), drawings::applicationIcon(img::AppIconSize));
    for (std::size_t i = 0; i < img::TrayIcons.size(); ++i) {
        // The same index picks the file name and the drawing, so the order of TrayIcons must match
        // the cases in trayIcon. A new entry without its own case would get the default arrow.
        ok &= write(root, text(img::TrayIcons[i]),
                    drawings::trayIcon(static_cast<int>(i), img::TrayIconSize));
    }
    ok &= write(root, text(img::EyeHidden), drawings::eye(false, img::EyeSize));
    ok &= write(root, text(img::EyeShown), drawings::eye(true, img::EyeSize));
    ok &= write(root, text(img::Tick), drawings::tick(img::MarkSize));
    ok &= write(root, text(img::Cross), drawings::cross(img::MarkSize));
    return ok ? 0 : 1;
}
