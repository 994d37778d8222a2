/*
 * Reads picture files for the controls and draws a plain plate where a file cannot be loaded, so
 * LoadPicture gives its caller something to draw in either case.
 */
#include "ui/toolkit/FaceImages.h"

#include "ui/toolkit/ImageCatalog.h"

#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QtDebug>

namespace lokmar {
namespace {

// The static set lasts as long as the program and limits the log to one line per path, however
// often a picture is asked for.
void warnOnce(const QString& path) {
    static QSet<QString> reported;
    if (!reported.contains(path)) {
        reported.insert(path);
        qWarning("picture file missing or unreadable, drawing a plain face instead: %s",
                 qPrintable(path));
    }
}

} // namespace

QPixmap FallbackPicture(QSize nominal, int faceState) {
    // A size with a zero or negative side, such as 0x21, becomes 20x20, since a painter cannot
    // draw on a null pixmap.
    const QSize size = nominal.isValid() && !nominal.isEmpty() ? nominal : QSize(20, 20);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool disabled = faceState == images::FaceDisabled;
    const bool pressed = faceState == images::FacePressed;
    painter.setPen(QPen(disabled ? QColor(0xC8, 0xCE, 0xD6) : QColor(0x7A, 0x86, 0x96), 1));
    painter.setBrush(pressed ? QColor(0xC9, 0xD3, 0xE0) : QColor(0xE6, 0xEA, 0xF0));
    painter.drawRoundedRect(QRectF(picture.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    return picture;
}

bool PictureMissing(const QString& path) {
    QImageReader reader(path);
    return !reader.canRead();
}

QPixmap LoadPicture(const QString& path, QSize nominal, int faceState) {
    QPixmap picture(path);
    if (picture.isNull()) {
        warnOnce(path);
        return FallbackPicture(nominal, faceState);
    }
    return picture;
}

QCursor LoadHandCursor(const QString& path) {
    const QPixmap picture(path);
    // Unlike LoadPicture, this falls back without a log line.
    if (picture.isNull()) {
        return QCursor(Qt::PointingHandCursor);
    }
    return QCursor(picture, images::HandCursorHotX, images::HandCursorHotY);
}

} // namespace lokmar
