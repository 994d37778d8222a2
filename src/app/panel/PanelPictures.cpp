/*
 * Supplies the panel's small pictures, each as a new pixmap. The kind's number picks an image path
 * under the program folder, and when that path yields no image a QPainter drawing takes its place.
 * Nothing is cached, so every call loads or paints again.
 */
#include "app/panel/PanelPictures.h"

#include "core/AppSettings.h"
#include "ui/toolkit/ImageCatalog.h"

#include <QPainter>
#include <QPainterPath>

namespace lokmar {

namespace {

// A pixmap made by size alone has undefined content, so it is filled before anything is painted on
// it.
QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Each lid is a quadratic curve that goes only half way to its control point: the upper one aims
// at y 3 and peaks at 7.75.
QPixmap Eye(bool struck) {
    QPixmap pixmap = Blank(25);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    QPainterPath lid;
    lid.moveTo(3, 12.5);
    lid.quadTo(12.5, 3, 22, 12.5);
    lid.quadTo(12.5, 22, 3, 12.5);
    p.drawPath(lid);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(12.5, 12.5), 3, 3);
    if (struck) {
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(4, 21, 21, 4);
    }
    return pixmap;
}

QPixmap Mark(bool tick) {
    QPixmap pixmap = Blank(17);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (tick) {
        p.setPen(QPen(QColor(30, 160, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(7, 13), QPointF(14, 4)}));
    } else {
        p.setPen(QPen(QColor(210, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 4, 13, 13);
        p.drawLine(13, 4, 4, 13);
    }
    return pixmap;
}

QPixmap Warning() {
    QPixmap pixmap = Blank(17);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 190, 20));
    p.drawPolygon(QPolygonF({QPointF(8.5, 1), QPointF(16, 15), QPointF(1, 15)}));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 10));
    p.drawPoint(QPointF(8.5, 12.5));
    return pixmap;
}

// The generated picture in the program folder, or nothing when it is not there.
QPixmap Stored(std::string_view relative) {
    // A file that is there but cannot be decoded also gives a null pixmap, and so leads to the
    // drawing too.
    return QPixmap(QString::fromStdString(appPaths().AppPath + "/" + std::string(relative)));
}

QPixmap Drawn(PanelPictureKind kind) {
    switch (kind) {
    case PanelPictureKind::EyeStruck:
        return Eye(true);
    case PanelPictureKind::EyeOpen:
        return Eye(false);
    case PanelPictureKind::Tick:
        return Mark(true);
    case PanelPictureKind::Cross:
        return Mark(false);
    case PanelPictureKind::Warning:
        return Warning();
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace

QPixmap PanelPicture(PanelPictureKind kind) {
    // The order must follow the enum's values, because the kind is the index: Tick is 2 and takes
    // the third entry.
    static constexpr std::string_view kFiles[] = {images::EyeHidden, images::EyeShown, images::Tick,
                                                  images::Cross, images::DialogWarning};
    QPixmap picture = Stored(kFiles[static_cast<int>(kind)]);
    if (picture.isNull())
        picture = Drawn(kind);
    // Only the warning is brought to size, with its proportions kept: a 34 by 30 image becomes 17
    // by 15. The other kinds keep the size of their file.
    if (kind == PanelPictureKind::Warning)
        picture = picture.scaled(17, 17, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace lokmar
