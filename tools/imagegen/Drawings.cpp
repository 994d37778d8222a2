/*
 * Paints the pictures in code with QPainter, each on its own transparent image returned by value.
 * For a button, the kind and state are turned into a PlateLook; the plate goes down first and the
 * glyph is painted over it in the look's glyph colour. Nothing is kept between calls, but the
 * helpers share the caller's painter and leave their pen and brush set on it, so a new drawing
 * step must set its own. Some pictures scale or centre themselves in the requested size, others
 * use fixed pixel coordinates and are cut off if the image is too small.
 */
#include "Drawings.h"

#include "Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace drawings {
namespace {

using lokmar::images::FaceKind;
using lokmar::images::Size;
namespace img = lokmar::images;

// The fill is required: a new QImage has uninitialised pixels, which would show through wherever
// nothing is painted.
QImage blank(Size size) {
    QImage image(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void smooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
}

// A borderWidth of 0 means no outline. Together with a fully transparent fill it means no plate.
struct PlateLook {
    QColor fill;
    QColor border;
    qreal borderWidth;
    QColor glyph;
};

// The plate of an ordinary button in each state.
PlateLook plateLook(int faceState) {
    // A state that is none of the three named ones gets the normal look instead of failing.
    switch (faceState) {
    case img::FaceDisabled:
        return {palette::DisabledPlate, palette::DisabledBorder, 1.0, palette::InkMuted};
    case img::FaceFocused:
        return {palette::FocusPlate, palette::Accent, 1.6, palette::AccentDark};
    case img::FacePressed:
        return {palette::PressedPlate, palette::AccentDark, 1.2, palette::AccentDark};
    default:
        return {palette::Plate, palette::PlateBorder, 1.0, palette::Ink};
    }
}

// The caption bar signs (close, minimise, refresh) sit on the title bar: no plate when normal.
PlateLook signLook(int faceState, bool danger) {
    // The danger flag matters only for the focused and pressed looks; the disabled and normal ones
    // are the same for both kinds of sign.
    const QColor accent = danger ? palette::Danger : palette::Accent;
    switch (faceState) {
    case img::FaceDisabled:
        return {Qt::transparent, Qt::transparent, 0, palette::InkMuted};
    case img::FaceFocused:
        return {danger ? palette::DangerSoft : palette::FocusPlate, accent, 1.2, accent};
    case img::FacePressed:
        // The plate is filled with the accent itself, so the glyph turns white to stay visible on
        // it.
        return {accent, accent, 1.0, palette::White};
    default:
        return {Qt::transparent, Qt::transparent, 0, palette::Ink};
    }
}

void drawPlate(QPainter& painter, QRectF area, const PlateLook& look, qreal radius = 4) {
    // Both tests are needed: a transparent fill with a border still has an outline to draw.
    if (look.fill.alpha() == 0 && look.borderWidth == 0) {
        return;
    }
    // A pen is centred on its path, so half the border would fall outside the area. With a width
    // of 1.6 the rectangle moves in by 0.8 and the stroke's outer edge lands exactly on the area's
    // edge.
    const qreal inset = look.borderWidth / 2;
    // Width 0 has to become NoPen, because Qt draws a pen of width 0 as a one pixel line.
    painter.setPen(look.borderWidth > 0 ? QPen(look.border, look.borderWidth) : Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
}

// Round caps lengthen a line by half the pen width at each end, which counts when fitting a glyph
// into its button.
QPen glyphPen(const QColor& color, qreal width = 1.6) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawCloseSign(QPainter& painter, QRectF area, const QColor& color) {
    const QPointF c = area.center();
    // Fixed, so the cross does not grow with the button. With the 1.6 pen's round caps it reaches
    // 3.6 + 0.8 = 4.4 pixels from the centre on each axis.
    const qreal r = 3.6;
    painter.setPen(glyphPen(color));
    painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
    painter.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
}

void drawMinimiseSign(QPainter& painter, QRectF area, const QColor& color) {
    const QPointF c = area.center();
    painter.setPen(glyphPen(color, 1.8));
    painter.drawLine(QPointF(c.x() - 4, c.y() + 3.5), QPointF(c.x() + 4, c.y() + 3.5));
}

void drawRefreshSign(QPainter& painter, QRectF area, const QColor& color) {
    const QPointF c = area.center();
    const QRectF ring(c.x() - 5, c.y() - 5, 10, 10);
    painter.setPen(glyphPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 60 to 340 degrees and leaves an 80 degree gap at the right.
    painter.drawArc(ring, 60 * 16, 280 * 16);
    // Arrow head at the arc's open end (top right), pointing along the turn.
    const QPointF tip(c.x() + 2.5, c.y() - 4.33);
    QPainterPath head;
    head.moveTo(tip + QPointF(3.2, -1.2));
    head.lineTo(tip + QPointF(0.6, 2.6));
    head.lineTo(tip + QPointF(-1.6, -2.2));
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
}

void drawChevron(QPainter& painter, QRectF area, const QColor& color) {
    const QPointF c = area.center();
    painter.setPen(glyphPen(color, 1.6));
    // drawPath fills even an open path, and the brush left by drawPlate is still set, so it is
    // switched off for a line-only glyph.
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c.x() - 4, c.y() - 1.5);
    path.lineTo(c.x(), c.y() + 2.5);
    path.lineTo(c.x() + 4, c.y() - 1.5);
    painter.drawPath(path);
}

void drawDots(QPainter& painter, QRectF area, const QColor& color) {
    const QPointF c = area.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = -1; i <= 1; ++i) {
        // The centres lie 4.5 apart and each dot is 2.8 wide, which leaves gaps of 1.7 pixels.
        painter.drawEllipse(QPointF(c.x() + i * 4.5, c.y() + 0.5), 1.4, 1.4);
    }
}

void drawWarning(QPainter& painter, QRectF area) {
    const qreal w = area.width();
    const qreal h = area.height();
    QPainterPath triangle;
    // The 1.5 inset leaves room for half of the 2.2 wide outline, 1.1 pixels, so the rounded
    // corners are not clipped at the image edge.
    triangle.moveTo(area.left() + w / 2, area.top() + 1.5);
    triangle.lineTo(area.right() - 1.5, area.bottom() - 1.5);
    triangle.lineTo(area.left() + 1.5, area.bottom() - 1.5);
    triangle.closeSubpath();
    painter.setPen(QPen(palette::WarningEdge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(palette::Warning);
    painter.drawPath(triangle);
    const qreal cx = area.left() + w / 2;
    painter.setPen(glyphPen(palette::Ink, 3.0));
    // The mark's positions are fractions of the height and follow the triangle, while the stroke
    // and dot sizes stay fixed. At height 32 the bar runs from 11.52 to 20.48 and the dot sits at
    // 25.6.
    painter.drawLine(QPointF(cx, area.top() + h * 0.36), QPointF(cx, area.top() + h * 0.64));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Ink);
    painter.drawEllipse(QPointF(cx, area.top() + h * 0.80), 1.8, 1.8);
}

} // namespace

QImage face(FaceKind kind, Size size, int faceState) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    const QRectF area(0, 0, size.width, size.height);
    // There is no default branch, so a kind without a case comes back as a fully transparent
    // image.
    switch (kind) {
    case FaceKind::Close: {
        const PlateLook look = signLook(faceState, true);
        // The sign's plate keeps one pixel clear on each side. The inset is symmetric, so the
        // glyph centred in the full area is also centred on the plate.
        drawPlate(painter, area.adjusted(1, 1, -1, -1), look, 3);
        drawCloseSign(painter, area, look.glyph);
        break;
    }
    case FaceKind::Minimise: {
        const PlateLook look = signLook(faceState, false);
        drawPlate(painter, area.adjusted(1, 1, -1, -1), look, 3);
        drawMinimiseSign(painter, area, look.glyph);
        break;
    }
    case FaceKind::Refresh: {
        const PlateLook look = plateLook(faceState);
        drawPlate(painter, area, look, 4);
        drawRefreshSign(painter, area, look.glyph);
        break;
    }
    case FaceKind::List: {
        const PlateLook look = plateLook(faceState);
        drawPlate(painter, area, look, 4);
        drawChevron(painter, area, look.glyph);
        break;
    }
    case FaceKind::More: {
        const PlateLook look = plateLook(faceState);
        drawPlate(painter, area, look, 4);
        drawDots(painter, area, look.glyph);
        break;
    }
    // The state is ignored here: the triangle looks the same in each one and matches warningSign
    // at the same size.
    case FaceKind::Warning:
        drawWarning(painter, area);
        break;
    // These kinds get the bare plate; the look's glyph colour goes unused.
    case FaceKind::Text:
    case FaceKind::Square:
        drawPlate(painter, area, plateLook(faceState), 4);
        break;
    }
    return image;
}

QImage warningSign(Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    drawWarning(painter, QRectF(0, 0, size.width, size.height));
    return image;
}

// The coordinates are plain pixels and size only sets the canvas. The shape reaches 23.5 across
// and 26 down, plus half the outline, and the fingertip stays near (9.5, 1) whatever the size, so
// moving the index finger also moves the point a hot spot has to match.
QImage handCursor(Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    // A pointing hand: the index finger up (its tip is the hot spot), three folded fingers, the
    // thumb at the left.
    QPainterPath hand;
    hand.addRoundedRect(QRectF(7, 1, 5, 16), 2.5, 2.5);     // index finger
    hand.addRoundedRect(QRectF(11.5, 8, 4.5, 9), 2.2, 2.2); // middle finger
    hand.addRoundedRect(QRectF(15.5, 9, 4.5, 8), 2.2, 2.2); // ring finger
    hand.addRoundedRect(QRectF(19.5, 10.5, 4, 7), 2, 2);    // little finger
    hand.addRoundedRect(QRectF(7, 13, 16.5, 13), 4, 4);     // palm
    QPainterPath thumb;
    thumb.moveTo(8, 20);
    thumb.lineTo(3.5, 15.5);
    thumb.quadTo(1.5, 14, 3, 12.5);
    thumb.quadTo(4.5, 11.5, 6.5, 13);
    thumb.lineTo(8.5, 15);
    thumb.closeSubpath();
    // Merges the overlapping pieces into outlines that do not cross. Otherwise the pen would trace
    // each rounded rectangle and the thumb in full, one through another.
    hand = hand.united(thumb).simplified();
    painter.setPen(QPen(palette::Ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(palette::White);
    painter.drawPath(hand);
    return image;
}

QImage applicationIcon(Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    // The shapes are laid out on a 64 by 64 grid and scaled by the width alone, so the size should
    // be square. At width 32 the factor is 0.5 and the 60 unit background covers pixels 1 to 31.
    const qreal s = size.width / 64.0;
    painter.scale(s, s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Accent);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    // A rack-door handle: the escutcheon plate, the lever and the card reader's window.
    painter.setBrush(palette::White);
    painter.drawRoundedRect(QRectF(22, 9, 20, 46), 6, 6);
    painter.setBrush(palette::AccentDark);
    painter.drawRoundedRect(QRectF(27, 14, 10, 8), 2, 2);
    painter.setBrush(palette::Signal);
    painter.drawEllipse(QPointF(32, 45), 3.2, 3.2);
    painter.setBrush(palette::Ink);
    painter.drawRoundedRect(QRectF(29, 27, 6, 12), 3, 3);
    return image;
}

// The index selects the drawing; 5 and every value outside 0 to 4 give the data received arrow.
QImage trayIcon(int index, Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    // The grid here is 32 by 32, again scaled by width. Pen widths scale too: a 3 unit line is 1.5
    // pixels wide in a 16 pixel icon.
    const qreal s = size.width / 32.0;
    painter.scale(s, s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::AccentDark);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // Switches to stroke-only drawing. Clearing the brush matters for the pulse, which drawPath
    // would otherwise fill.
    auto line = [&painter](const QColor& color, qreal width) {
        painter.setPen(glyphPen(color, width));
        painter.setBrush(Qt::NoBrush);
    };
    switch (index) {
    case 0: { // a frame was written: an arrow out to the bus
        line(palette::Signal, 3);
        painter.drawLine(QPointF(8, 16), QPointF(23, 16));
        painter.drawLine(QPointF(17, 10), QPointF(23, 16));
        painter.drawLine(QPointF(17, 22), QPointF(23, 16));
        break;
    }
    case 1: // link lost: a flat red line
        line(palette::Danger, 3.2);
        painter.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
    case 2: // idle: a flat quiet line
        line(QColor(0xBF, 0xD3, 0xF3), 2.6);
        painter.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
    case 3: // searching: three dots
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::White);
        for (int i = 0; i < 3; ++i) {
            // Centres at 9, 16 and 23, symmetric about the middle of the grid.
            painter.drawEllipse(QPointF(9 + i * 7, 16), 2.4, 2.4);
        }
        break;
    case 4: { // signal: a green and yellow pulse
        QPainterPath pulse;
        pulse.moveTo(5, 17);
        pulse.lineTo(11, 17);
        pulse.lineTo(14, 8);
        pulse.lineTo(18, 25);
        pulse.lineTo(21, 17);
        pulse.lineTo(27, 17);
        // The wide stroke must come first: the narrower one on top leaves a rim of (4.2 - 2.2) / 2
        // = 1 unit on each side.
        line(palette::Signal, 4.2);
        painter.drawPath(pulse);
        line(palette::Success, 2.2);
        painter.drawPath(pulse);
        break;
    }
    default: { // data received: an arrow in from the bus
        line(palette::Success, 3);
        // The exact mirror of case 0 about x = 16, so 8 becomes 24 and 23 becomes 9.
        painter.drawLine(QPointF(24, 16), QPointF(9, 16));
        painter.drawLine(QPointF(15, 10), QPointF(9, 16));
        painter.drawLine(QPointF(15, 22), QPointF(9, 16));
        break;
    }
    }
    return image;
}

QImage eye(bool shown, Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    const QPointF c(size.width / 2.0, size.height / 2.0);
    QPainterPath lids;
    lids.moveTo(c.x() - 10, c.y());
    // A quadratic curve rises only halfway to its control point, so a control 10 above the centre
    // gives a lid 5 high. The eye is 20 by 10 pixels at any image size.
    lids.quadTo(c.x(), c.y() - 10, c.x() + 10, c.y());
    lids.quadTo(c.x(), c.y() + 10, c.x() - 10, c.y());
    const QColor ink = shown ? palette::Accent : palette::Ink;
    painter.setPen(glyphPen(ink, 1.6));
    painter.setBrush(palette::White);
    painter.drawPath(lids);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(c, 3.2, 3.2);
    if (!shown) {
        // A wider white stroke goes under the slash and clears about 0.95 pixels on each side, so
        // the dark line stays distinct where it crosses the pupil.
        painter.setPen(glyphPen(palette::White, 3.6));
        painter.drawLine(QPointF(c.x() - 8, c.y() + 8), QPointF(c.x() + 8, c.y() - 8));
        painter.setPen(glyphPen(palette::Ink, 1.7));
        painter.drawLine(QPointF(c.x() - 8, c.y() + 8), QPointF(c.x() + 8, c.y() - 8));
    }
    return image;
}

QImage tick(Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Success);
    painter.drawEllipse(QRectF(0.5, 0.5, size.width - 1, size.height - 1));
    QPainterPath mark;
    // Unlike the disc, the mark does not follow size. Its x range of 4.5 to 12.5 is centred on
    // 8.5, the middle of a 17 pixel image, so another size needs new coordinates.
    mark.moveTo(4.5, 8.8);
    mark.lineTo(7.3, 11.6);
    mark.lineTo(12.5, 5.6);
    painter.setPen(glyphPen(palette::White, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
    return image;
}

QImage cross(Size size) {
    QImage image = blank(size);
    QPainter painter(&image);
    smooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Danger);
    painter.drawEllipse(QRectF(0.5, 0.5, size.width - 1, size.height - 1));
    painter.setPen(glyphPen(palette::White, 2.0));
    // Fixed coordinates centred on (8.5, 8.5), which suit a 17 pixel image as in tick.
    painter.drawLine(QPointF(5.5, 5.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 5.5), QPointF(5.5, 11.5));
    return image;
}

} // namespace drawings
