#pragma once

#include <QString>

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

// The thin outline the program's frameless windows draw along their edge.
void DrawWindowOutline(QWidget& window);

} // namespace lokmar
