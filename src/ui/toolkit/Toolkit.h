#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

class QWidget;

namespace lokmar {

// The program folder (AppPaths' AppPath; the executable's folder before the start-up set it).
QString ProgramFolder();
// An image path of the catalogue, made absolute below the program folder.
QString ImagePath(const QString& relative);

// Twips and pixels, with the layout factors of AppSettings (never the screen's own).
int PixelsToTwipsX(double pixels);
int PixelsToTwipsY(double pixels);
double TwipsToPixelsX(double twips);
double TwipsToPixelsY(double twips);

// The Button and Shift arguments of the controls' mouse events: left 1, right 2, middle 4;
// Shift 1, Ctrl 2, Alt 4.
short MouseButtonCode(Qt::MouseButtons buttons);
short ShiftCode(Qt::KeyboardModifiers modifiers);

// The system's text colour, the controls' fore colour until one is set.
QColor SystemWindowText();

// The font of the form a control sits on; the application's font while it sits on none. A
// control's saved font is stored only where it differs from this one.
QFont HostFont(const QWidget& control);

// The thin outline the program's frameless windows draw along their edge.
void DrawWindowOutline(QWidget& window);

} // namespace lokmar
