#pragma once

#include <QString>

namespace lokmar {

// The settings the window parts read, named after their keys in Setting.ini. The application
// shell copies them from the loaded settings at start-up; the defaults are those of a fresh
// installation so the toolkit also works on its own (tests, the screenshot program).
struct ToolkitSettings {
    int FormTitleMovable = 1;
    int Screen_TwipsPerPixelX = 15;
    int Screen_TwipsPerPixelY = 15;
    int appWidth = 1024;
    int appHeight = 680;
    int optLiteModeNoDB = 1;
    QString programFolder; // the folder the images lie below; empty: the executable's folder
};

ToolkitSettings& UiSettings();

// The program folder as the toolkit sees it.
QString ProgramFolder();
// An image path of the catalogue, made absolute below the program folder.
QString ImagePath(const QString& relative);

// Twips and pixels, with the layout factors of the settings (never the screen's own).
int PixelsToTwipsX(double pixels);
int PixelsToTwipsY(double pixels);
double TwipsToPixelsX(double twips);
double TwipsToPixelsY(double twips);

} // namespace lokmar
