/*
 * Gives the controls their shared helpers: paths below the program folder, twip conversions, mouse
 * and key codes, the system text colour and the host's font. The conversions read their factors
 * from appSettings() at each call, so a changed setting counts from the next call on.
 */
#include "ui/toolkit/Toolkit.h"

#include "core/AppSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lokmar {
namespace {

// A factor below 1 would divide by zero; the shell's loader never hands one over, but be safe.
double factor(int value) {
    return std::max(1, value);
}

} // namespace

QString ProgramFolder() {
    const std::string& folder = appPaths().AppPath;
    return folder.empty() ? QCoreApplication::applicationDirPath() : QString::fromStdString(folder);
}

short MouseButtonCode(Qt::MouseButtons buttons) {
    // The codes are single bits, so buttons held together add up: left and middle give 1 + 4 = 5.
    return static_cast<short>(((buttons & Qt::LeftButton) ? 1 : 0) |
                              ((buttons & Qt::RightButton) ? 2 : 0) |
                              ((buttons & Qt::MiddleButton) ? 4 : 0));
}

short ShiftCode(Qt::KeyboardModifiers modifiers) {
    return static_cast<short>(((modifiers & Qt::ShiftModifier) ? 1 : 0) |
                              ((modifiers & Qt::ControlModifier) ? 2 : 0) |
                              ((modifiers & Qt::AltModifier) ? 4 : 0));
}

QColor SystemWindowText() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

QFont HostFont(const QWidget& control) {
    return control.parentWidget() ? control.parentWidget()->font() : QApplication::font();
}

QString ImagePath(const QString& relative) {
    return QDir(ProgramFolder()).filePath(relative);
}

int PixelsToTwipsX(double pixels) {
    // Rounds to whole twips: at 15 twips a pixel, 2.5 pixels are 37.5 twips and become 38. The way
    // back keeps its fraction.
    return static_cast<int>(std::lround(pixels * factor(appSettings().Screen_TwipsPerPixelX)));
}

int PixelsToTwipsY(double pixels) {
    return static_cast<int>(std::lround(pixels * factor(appSettings().Screen_TwipsPerPixelY)));
}

double TwipsToPixelsX(double twips) {
    return twips / factor(appSettings().Screen_TwipsPerPixelX);
}

double TwipsToPixelsY(double twips) {
    return twips / factor(appSettings().Screen_TwipsPerPixelY);
}

void DrawWindowOutline(QWidget& window) {
    QPainter painter(&window);
    painter.setPen(QColor(0x9F, 0xAE, 0xC1));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it shrinks
    // by one to keep them visible.
    painter.drawRect(window.rect().adjusted(0, 0, -1, -1));
}

} // namespace lokmar
